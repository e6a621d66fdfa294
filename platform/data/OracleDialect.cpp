/*
 * Turns a statement in Oracle's dialect into one SQLite accepts, and raises an Exception for the
 * Oracle forms it recognises but does not translate. RewriteOracleSql splits the text into tokens,
 * returns it untouched when no token calls for a change, and otherwise parses it into a tree with
 * one group per pair of parentheses. The passes edit that tree in place and Write joins it back
 * into text. RewriteLevel works from the innermost group outwards, so a select finds its
 * subqueries already translated. Blanks and comments stay in the tree, so code looking for a
 * neighbour must step over them.
 */
#include "platform/data/OracleDialect.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "platform/data/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"

namespace {

[[noreturn]] void Refuse(const std::string& what) {
  throw Exception("Oracle SQL form not supported: " + what);
}

// A token, or a parenthesised group with its contents.
struct TNode {
  // For a group, Token holds just the opening "(" and Items what stands between the parentheses;
  // the closing one is implied and Write puts it back.
  TSqlToken Token;
  bool Group = false;
  std::vector<TNode> Items;

  static TNode Leaf(TSqlTokenKind kind, std::string text) { return TNode{{kind, std::move(text)}, false, {}}; }
  static TNode Word(std::string text) { return Leaf(TSqlTokenKind::Word, std::move(text)); }
  static TNode Space() { return Leaf(TSqlTokenKind::Space, " "); }

  // False for a group, so a caller may test a node without asking first which kind it is.
  bool IsWord(const char* w) const { return !Group && Token.IsWord(w); }
  bool IsSymbol(const char* s) const { return !Group && Token.IsSymbol(s); }
  bool Significant() const { return Group || Token.Significant(); }
};
using TNodes = std::vector<TNode>;

// Every step of the rewriter recurses into groups: deeper nesting than any
// statement of ours needs is refused before it can exhaust the stack.
constexpr size_t kMaxNesting = 200;

TNodes Parse(const std::vector<TSqlToken>& tokens) {
  // One list per open parenthesis, with the top level at the bottom. For "a (b)" the "(" pushes a
  // list, b lands in it, and the ")" turns it into a group appended to the list that holds a.
  std::vector<TNodes> stack(1);
  for (const TSqlToken& t : tokens) {
    if (t.IsSymbol("(")) {
      // The stack also counts the top level: at the 200th nested "(" its size is 200 and passes,
      // at the 201st it is 201 and the statement is refused.
      if (stack.size() > kMaxNesting) Refuse("parentheses nested deeper than " + IntToStr(kMaxNesting));
      stack.emplace_back();
    } else if (t.IsSymbol(")")) {
      if (stack.size() == 1) throw Exception("SQL text has an unbalanced \")\"");
      // The items must move out before pop_back destroys their list, and the group can be appended
      // only afterwards, when back() is the enclosing level.
      TNode group{{TSqlTokenKind::Symbol, "("}, true, std::move(stack.back())};
      stack.pop_back();
      stack.back().push_back(std::move(group));
    } else {
      stack.back().push_back(TNode{t, false, {}});
    }
  }
  if (stack.size() != 1) throw Exception("SQL text has an unbalanced \"(\"");
  return std::move(stack.front());
}

void Write(const TNodes& nodes, std::string& out) {
  for (const TNode& n : nodes) {
    if (n.Group) {
      out += "(";
      Write(n.Items, out);
      out += ")";
    } else {
      out += n.Token.Text;
    }
  }
}

// Index of the next significant node at or after i (nodes.size() when none).
size_t NextSig(const TNodes& nodes, size_t i) {
  while (i < nodes.size() && !nodes[i].Significant()) ++i;
  return i;
}

// Index of the significant node before i, or npos.
size_t PrevSig(const TNodes& nodes, size_t i) {
  while (i > 0) {
    --i;
    if (nodes[i].Significant()) return i;
  }
  return std::string::npos;
}

std::vector<size_t> SigIndexes(const TNodes& nodes, size_t begin, size_t end) {
  std::vector<size_t> r;
  for (size_t i = begin; i < end; ++i) {
    if (nodes[i].Significant()) r.push_back(i);
  }
  return r;
}

// The outer-join mark "(+)".
bool IsOuterMark(const TNode& n) {
  if (!n.Group) return false;
  const std::vector<size_t> sig = SigIndexes(n.Items, 0, n.Items.size());
  return sig.size() == 1 && n.Items[sig[0]].IsSymbol("+");
}

bool ContainsOuterMark(const TNodes& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const TNode& n) {
    return IsOuterMark(n) || (n.Group && ContainsOuterMark(n.Items));
  });
}

// Visits the leaves in the order of the text, those inside groups included; NumberPlaceholders
// relies on this order.
void ForEachLeaf(TNodes& nodes, const std::function<void(TNode&)>& visit) {
  for (TNode& n : nodes) {
    if (n.Group) {
      ForEachLeaf(n.Items, visit);
    } else {
      visit(n);
    }
  }
}

// Ranges [begin, end) of the parts of nodes[begin, end) between separators.
std::vector<std::pair<size_t, size_t>> Split(const TNodes& nodes, size_t begin, size_t end,
                                             const std::function<bool(const TNode&)>& isSeparator) {
  // There is one part more than there are separators, so an empty range gives one empty part and
  // "a," gives a second, empty one. Only nodes of this level are tested: a comma inside a call's
  // parentheses splits nothing.
  std::vector<std::pair<size_t, size_t>> parts;
  size_t start = begin;
  for (size_t i = begin; i < end; ++i) {
    if (isSeparator(nodes[i])) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  parts.emplace_back(start, end);
  return parts;
}

// Conjuncts of a condition: split at AND, except the AND of BETWEEN.
std::vector<std::pair<size_t, size_t>> SplitConjuncts(const TNodes& nodes, size_t begin, size_t end) {
  // The flag lives across calls of the predicate, so Split must hand over the nodes from left to
  // right. In "x between 1 and 5 and y = 2" the first AND clears the flag and stays in its part;
  // the second one separates, which gives two conjuncts.
  bool inBetween = false;
  return Split(nodes, begin, end, [&](const TNode& n) {
    if (n.IsWord("between")) inBetween = true;
    if (!n.IsWord("and")) return false;
    if (inBetween) {
      inBetween = false;
      return false;
    }
    return true;
  });
}

// A copy of nodes[begin, end) without leading and trailing blanks, with
// comments turned into blanks (a moved line comment would swallow the rest).
TNodes Slice(const TNodes& nodes, size_t begin, size_t end) {
  while (begin < end && !nodes[begin].Significant()) ++begin;
  while (end > begin && !nodes[end - 1].Significant()) --end;
  TNodes r;
  for (size_t i = begin; i < end; ++i) {
    if (!nodes[i].Group && nodes[i].Token.Kind == TSqlTokenKind::Comment) {
      r.push_back(TNode::Space());
    } else {
      r.push_back(nodes[i]);
    }
  }
  return r;
}

void Append(TNodes& out, const TNodes& part) { out.insert(out.end(), part.begin(), part.end()); }

// --- Functions and words -----------------------------------------------------

// to_char date masks: yyyy mm dd hh24 mi ss and the separators - : / . , blank.
std::string StrftimeFormat(const std::string& quotedMask) {
  // The mask arrives with its quotes, so the first and last characters go; lower case makes the
  // match ignore case. 'DD.MM.YYYY HH24:MI' becomes '%d.%m.%Y %H:%M': each turn of the loop takes
  // the field that starts at i, or else copies one separator.
  const std::string mask = LowerCase(quotedMask.substr(1, quotedMask.size() - 2));
  static const std::pair<const char*, const char*> parts[] = {
      {"yyyy", "%Y"}, {"hh24", "%H"}, {"mm", "%m"}, {"dd", "%d"}, {"mi", "%M"}, {"ss", "%S"}};
  std::string format;
  size_t i = 0;
  while (i < mask.size()) {
    bool matched = false;
    for (const auto& [oracle, sqlite] : parts) {
      if (mask.compare(i, std::char_traits<char>::length(oracle), oracle) == 0) {
        format += sqlite;
        i += std::char_traits<char>::length(oracle);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (std::string("-:/., ").find(mask[i]) == std::string::npos) Refuse("to_char mask " + quotedMask);
    format += mask[i++];
  }
  return "'" + format + "'";
}

// to_char(<date>, '<mask>') -> strftime('<format>', <date>)
void RewriteToChar(TNode& name, TNode& args) {
  const auto parts = Split(args.Items, 0, args.Items.size(), [](const TNode& n) { return n.IsSymbol(","); });
  if (parts.size() != 2) Refuse("to_char without a date mask");
  const std::vector<size_t> mask = SigIndexes(args.Items, parts[1].first, parts[1].second);
  if (mask.size() != 1 || args.Items[mask[0]].Group ||
      args.Items[mask[0]].Token.Kind != TSqlTokenKind::String) {
    Refuse("to_char with a mask that is not a text literal");
  }
  // Only a literal changes places with the date, so placeholders within the date expression keep
  // their order. That expression has been translated already, because the inner levels are
  // rewritten first.
  TNodes rewritten{TNode::Leaf(TSqlTokenKind::String, StrftimeFormat(args.Items[mask[0]].Token.Text)),
                   TNode::Leaf(TSqlTokenKind::Symbol, ","), TNode::Space()};
  Append(rewritten, Slice(args.Items, parts[0].first, parts[0].second));
  args.Items = std::move(rewritten);
  name.Token.Text = "strftime";
}

bool IsRefusedFunction(const TNode& n) {
  static const char* const names[] = {"decode", "to_date", "to_number", "trunc", "nvl2",
                                      "add_months", "months_between", "last_day"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* f) { return n.IsWord(f); });
}

bool IsRefusedWord(const TNode& n) {
  static const char* const words[] = {"nextval", "currval", "rowid", "connect", "merge"};
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return n.IsWord(w); });
}

// Rewrites of single words and calls at one level.
void RewriteWords(TNodes& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    TNode& n = nodes[i];
    if (n.Group) continue;
    // Neighbours are found past blanks and comments, so "nvl (a, b)" counts as a call too. Nothing
    // in this loop adds nodes to or removes them from this list, so n and nodes[next] stay valid
    // while they are edited.
    const size_t next = NextSig(nodes, i + 1);
    const bool call = next < nodes.size() && nodes[next].Group;
    const size_t prev = PrevSig(nodes, i);
    if (n.Token.Kind == TSqlTokenKind::String && n.Token.Text == "''") {
      // Oracle treats an empty text as NULL while SQLite keeps the two apart. After this step "x =
      // ''" is never true, as in Oracle.
      n = TNode::Word("NULL");
    } else if (n.IsWord("nvl") && call) {
      n.Token.Text = "coalesce";
    } else if (n.IsWord("to_char") && call) {
      RewriteToChar(n, nodes[next]);
    } else if (n.IsWord("sysdate") && !call && (prev == std::string::npos || !nodes[prev].IsSymbol("."))) {
      // Only a sysdate that is not a qualified column gets here: t.sysdate keeps its name. The
      // sign may stand on either side, so both "sysdate - 1" and "1 + sysdate" are refused.
      const bool arithmetic = (next < nodes.size() && (nodes[next].IsSymbol("+") || nodes[next].IsSymbol("-"))) ||
                              (prev != std::string::npos && (nodes[prev].IsSymbol("+") || nodes[prev].IsSymbol("-")));
      if (arithmetic) Refuse("date arithmetic on sysdate");
      // The parentheses are part of the word's text and form no group, so later passes see a
      // single leaf.
      n.Token.Text = "kx_sysdate()";
    } else if (n.IsWord("unique") && prev != std::string::npos && nodes[prev].IsWord("select")) {
      n.Token.Text = "distinct";
    } else if (n.IsWord("minus")) {
      // Must happen before RewriteLevel looks for set operators, since IsSetOperator knows
      // "except" but not "minus".
      n.Token.Text = "except";
    } else if (call && IsRefusedFunction(n)) {
      // These names are refused only when called, so a column named trunc passes; the words tested
      // next are refused wherever they stand as words.
      Refuse(n.Token.Text + "()");
    } else if (IsRefusedWord(n)) {
      Refuse(n.Token.Text);
    }
  }
}

// --- One select ----------------------------------------------------------------

bool IsClauseEnd(const TNode& n) {
  return n.IsWord("group") || n.IsWord("order") || n.IsWord("having") || n.IsWord("limit");
}

struct TFromItem {
  TNodes Nodes;
  std::string Alias;  // lower case; empty for an unnamed subquery
};

TFromItem MakeFromItem(const TNodes& nodes, size_t begin, size_t end) {
  TFromItem item{Slice(nodes, begin, end), ""};
  const std::vector<size_t> sig = SigIndexes(item.Nodes, 0, item.Nodes.size());
  if (sig.empty()) Refuse("empty item in a FROM list");
  const TNode& last = item.Nodes[sig.back()];
  // The last word serves as the alias: e for "emp e", and emp for a bare "emp", whose columns are
  // qualified by the table's own name. An item that ends in a parenthesis keeps the empty alias.
  if (!last.Group && last.Token.Kind == TSqlTokenKind::Word) item.Alias = LowerCase(last.Token.Text);
  return item;
}

// Lower-case qualifiers (q of q.column) used anywhere in the nodes.
void CollectQualifiers(const TNodes& nodes, std::set<std::string>& out) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].Group) {
      CollectQualifiers(nodes[i].Items, out);
      continue;
    }
    if (nodes[i].Token.Kind != TSqlTokenKind::Word) continue;
    const size_t dot = NextSig(nodes, i + 1);
    // In s.t.c both s and t are collected. The extra name does no harm, because JoinOrder ignores
    // names that its FROM list does not have.
    if (dot < nodes.size() && nodes[dot].IsSymbol(".")) out.insert(LowerCase(nodes[i].Token.Text));
  }
}

struct TConjunct {
  TNodes Nodes;
  std::string OuterAlias;  // the table marked with (+); empty for a plain condition
};

// Takes the (+) marks out of a condition and names the table they mark.
TConjunct MakeConjunct(const TNodes& nodes, size_t begin, size_t end) {
  TConjunct c{Slice(nodes, begin, end), ""};
  for (size_t i = 0; i < c.Nodes.size(); ++i) {
    if (!IsOuterMark(c.Nodes[i])) continue;
    // Walks back from the mark over column, dot and table, so "b.id(+)" gives b. A missing node is
    // passed along as npos, and the test for it comes first below, so no node is ever read at
    // npos.
    const size_t column = PrevSig(c.Nodes, i);
    const size_t dot = column == std::string::npos ? column : PrevSig(c.Nodes, column);
    const size_t table = dot == std::string::npos ? dot : PrevSig(c.Nodes, dot);
    if (table == std::string::npos || !c.Nodes[dot].IsSymbol(".") || c.Nodes[table].Group) {
      Refuse("(+) on a column without its table alias");
    }
    const std::string alias = LowerCase(c.Nodes[table].Token.Text);
    if (!c.OuterAlias.empty() && c.OuterAlias != alias) Refuse("(+) on two tables in one condition");
    c.OuterAlias = alias;
    c.Nodes.erase(c.Nodes.begin() + static_cast<std::ptrdiff_t>(i));
    // The node after the mark has moved to i, so i steps back for the loop to visit it. It cannot
    // wrap below zero: a mark that gets here has a table, a dot and a column before it.
    --i;
  }
  if (!c.OuterAlias.empty()) {
    // The marks directly in this condition are gone by now; what is checked is whether the rest
    // can serve as an ON condition.
    for (const TNode& n : c.Nodes) {
      if (n.IsWord("or") || n.IsWord("in")) Refuse("(+) in a condition with OR or IN");
      if (n.Group && ContainsOuterMark(n.Items)) Refuse("(+) inside an expression");
    }
  }
  return c;
}

TNodes JoinWith(const std::vector<TNodes>& parts, const char* separator) {
  TNodes r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) {
      r.push_back(TNode::Space());
      r.push_back(TNode::Word(separator));
      r.push_back(TNode::Space());
    }
    Append(r, parts[i]);
  }
  return r;
}

// Positions of the clauses of the select that starts at `select`.
struct TSelectClauses {
  size_t From, FromEnd, Where, WhereEnd;  // npos / end when absent
};

// Looks at nodes of this level only, so the FROM or WHERE of a subquery is never taken for the
// select's own. WHERE is sought only once FROM is found, so a Where that is present implies a
// From. Without WHERE, FromEnd and WhereEnd are the same place.
TSelectClauses FindClauses(const TNodes& m, size_t select) {
  const size_t npos = std::string::npos;
  TSelectClauses c{npos, m.size(), npos, m.size()};
  for (size_t i = select + 1; i < m.size(); ++i) {
    if (c.From == npos) {
      if (m[i].IsWord("from")) c.From = i;
    } else if (c.Where == npos && m[i].IsWord("where")) {
      c.Where = i;
    } else if (IsClauseEnd(m[i])) {
      c.WhereEnd = i;
      break;
    }
  }
  c.FromEnd = c.Where == npos ? c.WhereEnd : c.Where;
  return c;
}

// select * from (<subquery>) [alias] where rownum <= N -> the limit moves into
// the subquery.
bool RewriteRownum(TNodes& m, const TSelectClauses& c) {
  bool uses = false;
  // Direct leaves only: a rownum inside a subquery was translated or refused when its own level
  // was rewritten.
  for (const TNode& n : m) uses = uses || n.IsWord("rownum");
  if (!uses) return false;
  const char* shape = "rownum outside \"select * from (<subquery>) where rownum <= N\"";
  if (c.From == std::string::npos || c.Where == std::string::npos) Refuse(shape);
  const std::vector<size_t> from = SigIndexes(m, c.From + 1, c.FromEnd);
  const std::vector<size_t> where = SigIndexes(m, c.Where + 1, c.WhereEnd);
  // FROM may hold the subquery and one alias, and WHERE exactly the three nodes of the comparison.
  // Any further condition is refused, since the whole WHERE is removed below and would take it
  // along.
  if (from.empty() || from.size() > 2 || !m[from[0]].Group || where.size() != 3) Refuse(shape);
  const TNode& op = m[where[1]];
  const TNode& bound = m[where[2]];
  if (!m[where[0]].IsWord("rownum") || !(op.IsSymbol("<=") || op.IsSymbol("<")) || bound.Group ||
      bound.Token.Kind != TSqlTokenKind::Number) {
    Refuse(shape);
  }
  int64_t limit = 0;
  if (!TryStrToInt64(bound.Token.Text, limit)) Refuse(shape);
  // LIMIT is inclusive: "rownum < 11" gives limit 10, and "rownum < 1" gives limit 0, which is no
  // rows.
  if (op.IsSymbol("<")) limit = std::max<int64_t>(limit - 1, 0);
  TNodes& sub = m[from[0]].Items;
  const size_t subSelect = NextSig(sub, 0);
  if (subSelect >= sub.size() || !sub[subSelect].IsWord("select")) Refuse(shape);
  for (const TNode& n : sub) {
    if (n.IsWord("limit") || n.IsWord("union") || n.IsWord("except") || n.IsWord("intersect")) Refuse(shape);
  }
  // Placed at the end of the subquery, the limit follows its ORDER BY, so the rows are sorted
  // first and cut afterwards.
  sub.push_back(TNode::Space());
  sub.push_back(TNode::Word("limit"));
  sub.push_back(TNode::Space());
  sub.push_back(TNode::Leaf(TSqlTokenKind::Number, IntToStr(limit)));
  // Whatever follows the WHERE stays outside the subquery, so an outer ORDER BY sorts only the
  // rows that the limit let through.
  m.erase(m.begin() + static_cast<std::ptrdiff_t>(c.Where), m.begin() + static_cast<std::ptrdiff_t>(c.WhereEnd));
  return true;
}

// "from dual" goes: SQLite selects without a FROM clause.
bool RewriteDual(TNodes& m, const TSelectClauses& c) {
  if (c.From == std::string::npos) return false;
  const std::vector<size_t> from = SigIndexes(m, c.From + 1, c.FromEnd);
  if (from.size() != 1 || !m[from[0]].IsWord("dual")) return false;
  // Cuts from FROM up to WHERE or the next clause, so "select 1 from dual where 1 = 0" keeps its
  // condition and becomes "select 1 where 1 = 0".
  m.erase(m.begin() + static_cast<std::ptrdiff_t>(c.From), m.begin() + static_cast<std::ptrdiff_t>(c.FromEnd));
  return true;
}

bool HasAlias(const std::vector<TFromItem>& items, const std::string& alias) {
  return std::any_of(items.begin(), items.end(), [&](const TFromItem& it) { return it.Alias == alias; });
}

// The (+) conditions of one outer table: its ON clause.
std::vector<TNodes> OnConditions(const std::vector<TConjunct>& conjuncts, const std::string& alias) {
  std::vector<TNodes> on;
  for (const TConjunct& cj : conjuncts) {
    if (cj.OuterAlias == alias) on.push_back(cj.Nodes);
  }
  return on;
}

// The tables in join order: the inner ones as written, then each outer one
// once every table its ON clause names is in place.
std::vector<const TFromItem*> JoinOrder(const std::vector<TFromItem>& items, const std::vector<TConjunct>& conjuncts,
                                        const std::set<std::string>& outer) {
  // These pointers refer to elements of items, so the caller must keep that vector alive and
  // unchanged while it uses the result.
  std::vector<const TFromItem*> order;
  std::vector<const TFromItem*> pending;
  std::set<std::string> placed;
  for (const TFromItem& it : items) {
    if (outer.count(it.Alias)) {
      pending.push_back(&it);
    } else {
      order.push_back(&it);
      placed.insert(it.Alias);
    }
  }
  if (order.empty()) Refuse("(+) on every table of the FROM list");
  while (!pending.empty()) {
    // For "from a, c, b where a.id = b.id(+) and b.x = c.x(+)" a is placed at once, c waits
    // because its condition names b, then b goes in and c after it. A qualifier that is not in
    // this FROM list, such as an alias of an enclosing select, holds no table back.
    auto ready = std::find_if(pending.begin(), pending.end(), [&](const TFromItem* it) {
      std::set<std::string> names;
      for (const TNodes& condition : OnConditions(conjuncts, it->Alias)) CollectQualifiers(condition, names);
      names.erase(it->Alias);
      return std::all_of(names.begin(), names.end(),
                         [&](const std::string& n) { return !HasAlias(items, n) || placed.count(n); });
    });
    // Each round either places one table or stops here, so the loop always ends.
    if (ready == pending.end()) Refuse("outer joins that depend on each other in a circle");
    order.push_back(*ready);
    placed.insert((*ready)->Alias);
    pending.erase(ready);
  }
  return order;
}

// Moving tables changes the column order of "select *".
void CheckSelectListAllowsReorder(const TNodes& m, size_t select, size_t from) {
  for (size_t i = select + 1; i < from; ++i) {
    const size_t prev = PrevSig(m, i);
    // "a.*" is allowed, as its columns do not depend on the order of the tables. The star of
    // count(*) lies inside a group and is not seen here.
    if (m[i].IsSymbol("*") && (prev == std::string::npos || !m[prev].IsSymbol("."))) {
      Refuse("select * over outer joins written out of order");
    }
  }
}

// Comma-joined FROM list with (+) conditions -> LEFT JOINs. A condition with
// (+) on table T goes into T's ON clause; every other condition stays in
// WHERE, so a plain condition on T makes the join an inner one, as in Oracle.
void RewriteOuterJoins(TNodes& m, const TSelectClauses& c, size_t select) {
  const auto at = [&](size_t i) { return m.begin() + static_cast<std::ptrdiff_t>(i); };
  // A WHERE that was found implies a FROM, so c.From can be used as an index from here on.
  if (c.Where == std::string::npos || !ContainsOuterMark(TNodes(at(c.Where), at(c.WhereEnd)))) return;
  for (size_t i = c.From + 1; i < c.FromEnd; ++i) {
    if (m[i].IsWord("join")) Refuse("(+) together with JOIN");
  }
  std::vector<TFromItem> items;
  for (const auto& [b, e] : Split(m, c.From + 1, c.FromEnd, [](const TNode& n) { return n.IsSymbol(","); })) {
    items.push_back(MakeFromItem(m, b, e));
  }
  std::vector<TConjunct> conjuncts;
  std::set<std::string> outer;
  for (const auto& [b, e] : SplitConjuncts(m, c.Where + 1, c.WhereEnd)) {
    conjuncts.push_back(MakeConjunct(m, b, e));
    const std::string& alias = conjuncts.back().OuterAlias;
    if (alias.empty()) continue;
    if (!HasAlias(items, alias)) Refuse("(+) on " + alias + ", which is not in the FROM list");
    outer.insert(alias);
  }
  const std::vector<const TFromItem*> order = JoinOrder(items, conjuncts, outer);
  for (size_t i = 0; i < items.size(); ++i) {
    // Comparing addresses shows whether each table still stands where it was written. A select
    // whose outer tables already come last in a workable order may keep its "select *".
    if (order[i] != &items[i]) {
      CheckSelectListAllowsReorder(m, select, c.From);
      break;
    }
  }

  TNodes out(m.begin(), at(c.From));
  out.push_back(TNode::Word("from"));
  out.push_back(TNode::Space());
  // The inner tables come first, and JoinOrder refuses a list without any, so the list never opens
  // with a left join. "from a, b where a.id = b.id(+) and a.k = 1" comes out as "from a left join
  // b on a.id = b.id where a.k = 1".
  for (size_t i = 0; i < order.size(); ++i) {
    const bool joined = outer.count(order[i]->Alias) > 0;
    if (joined) {
      out.insert(out.end(), {TNode::Space(), TNode::Word("left join"), TNode::Space()});
    } else if (i) {
      out.insert(out.end(), {TNode::Leaf(TSqlTokenKind::Symbol, ","), TNode::Space()});
    }
    Append(out, order[i]->Nodes);
    if (joined) {
      out.insert(out.end(), {TNode::Space(), TNode::Word("on"), TNode::Space()});
      Append(out, JoinWith(OnConditions(conjuncts, order[i]->Alias), "and"));
    }
  }
  // Unmarked conditions carry an empty alias, so the same lookup finds them. When every condition
  // was marked, no WHERE is written.
  std::vector<TNodes> plain = OnConditions(conjuncts, "");
  if (!plain.empty()) {
    out.insert(out.end(), {TNode::Space(), TNode::Word("where"), TNode::Space()});
    Append(out, JoinWith(plain, "and"));
  }
  // Slice trimmed the blanks around the last part; without this one it would run into a following
  // "group" or "order".
  out.push_back(TNode::Leaf(TSqlTokenKind::Space, "\n"));
  out.insert(out.end(), at(c.WhereEnd), m.end());
  m = std::move(out);
}

void RewriteSelect(TNodes& m) {
  // Skips what comes before the select, as in "insert into t select ...". A level without a select
  // is only checked for leftover marks.
  size_t select = 0;
  while (select < m.size() && !m[select].IsWord("select")) ++select;
  if (select < m.size()) {
    // At most one of the three rewrites changes the select. A rewrite that returns false has left
    // m as it was, so the next one can try.
    if (!RewriteRownum(m, FindClauses(m, select))) {
      if (!RewriteDual(m, FindClauses(m, select))) RewriteOuterJoins(m, FindClauses(m, select), select);
    }
  }
  // RewriteOuterJoins has removed the marks it used, so one still here stands in a place with no
  // translation, such as a select list or a JOIN's ON clause. Refusing it keeps "(+)" out of the
  // text given to SQLite.
  for (const TNode& n : m) {
    if (IsOuterMark(n)) Refuse("(+) outside the WHERE clause of a comma-joined select");
  }
}

bool IsSetOperator(const TNode& n) { return n.IsWord("union") || n.IsWord("except") || n.IsWord("intersect"); }

// One parenthesis level: inner levels first, then words, then each member of
// a compound select.
void RewriteLevel(TNodes& nodes) {
  for (TNode& n : nodes) {
    if (n.Group) RewriteLevel(n.Items);
  }
  RewriteWords(nodes);
  TNodes out;
  size_t start = 0;
  // The extra turn at i == nodes.size() handles the last member, which no operator ends. Members
  // are rewritten separately, so that the clauses of one select are not mistaken for those of the
  // next. In "union all" the ALL opens the following member, where RewriteSelect skips it.
  for (size_t i = 0; i <= nodes.size(); ++i) {
    if (i < nodes.size() && !IsSetOperator(nodes[i])) continue;
    TNodes member(nodes.begin() + static_cast<std::ptrdiff_t>(start), nodes.begin() + static_cast<std::ptrdiff_t>(i));
    RewriteSelect(member);
    Append(out, member);
    if (i < nodes.size()) out.push_back(nodes[i]);
    start = i + 1;
  }
  nodes = std::move(out);
}

// Index of the significant node after a table name at `table` (a schema
// prefix included).
size_t AfterTableName(const TNodes& nodes, size_t table) {
  // For "hr.emp e" this passes the dot and emp and gives the index of e.
  size_t next = NextSig(nodes, table + 1);
  if (next < nodes.size() && nodes[next].IsSymbol(".")) {
    const size_t name = NextSig(nodes, next + 1);
    next = name < nodes.size() ? NextSig(nodes, name + 1) : nodes.size();
  }
  return next;
}

// Drops "<alias>." in front of the assigned columns of a SET clause.
void UnqualifySetColumns(TNodes& nodes, size_t set, const std::string& alias) {
  size_t end = set + 1;
  while (end < nodes.size() && !nodes[end].IsWord("where")) ++end;
  std::vector<size_t> drop;
  // Only the start of each assignment is examined: in "e.pay = e.pay + 1" the right side keeps its
  // alias, which stays valid after "as e". A comma or WHERE inside a subquery sits in a group and
  // ends nothing here.
  for (const auto& [b, e] : Split(nodes, set + 1, end, [](const TNode& n) { return n.IsSymbol(","); })) {
    const size_t q = NextSig(nodes, b);
    const size_t dot = q < e ? NextSig(nodes, q + 1) : e;
    if (dot < e && !nodes[q].Group && SameText(nodes[q].Token.Text, alias) && nodes[dot].IsSymbol(".")) {
      drop.push_back(dot);
      drop.push_back(q);
    }
  }
  // Erasing from the highest index down keeps the remaining indexes correct.
  std::sort(drop.rbegin(), drop.rend());
  for (size_t i : drop) nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
}

// update <table> <alias> set <alias>.<column> = ... -> update <table> as
// <alias> set <column> = ...; delete [from] <table> [<alias>] -> delete from
// <table> [as <alias>].
void RewriteDmlAlias(TNodes& nodes) {
  const size_t verb = NextSig(nodes, 0);
  if (verb >= nodes.size()) return;
  const bool isUpdate = nodes[verb].IsWord("update");
  if (!isUpdate && !nodes[verb].IsWord("delete")) return;
  size_t table = NextSig(nodes, verb + 1);
  if (table >= nodes.size()) return;
  if (!isUpdate) {
    if (!nodes[table].IsWord("from")) {
      // Oracle lets DELETE omit FROM, SQLite does not: "delete emp e" becomes "delete from emp as
      // e".
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(verb + 1), {TNode::Space(), TNode::Word("from")});
      table = verb + 2;  // the inserted "from"
    }
    table = NextSig(nodes, table + 1);
  }
  if (table >= nodes.size() || nodes[table].Group) return;
  const size_t alias = AfterTableName(nodes, table);
  // A word after the table name is an alias unless it opens the next clause or is an AS already
  // written; then there is nothing to insert.
  if (alias >= nodes.size() || nodes[alias].Group || nodes[alias].Token.Kind != TSqlTokenKind::Word ||
      nodes[alias].IsWord("set") || nodes[alias].IsWord("where") || nodes[alias].IsWord("as")) {
    return;
  }
  if (isUpdate) {
    const size_t set = NextSig(nodes, alias + 1);
    if (set >= nodes.size() || !nodes[set].IsWord("set")) Refuse("update with an alias but no SET");
    UnqualifySetColumns(nodes, set, nodes[alias].Token.Text);
  }
  // UnqualifySetColumns erases nodes only after SET, which follows the alias, so this index is
  // still right.
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(alias), {TNode::Word("as"), TNode::Space()});
}

// Moving conditions must not move values: plain "?" become "?1", "?2", ...
void NumberPlaceholders(TNodes& nodes) {
  int positional = 0;
  bool named = false;
  // In "where a.x = ? and b.y(+) = ?" the second condition moves into an ON clause ahead of the
  // first. As "?1" and "?2" the two still take the first and second value.
  ForEachLeaf(nodes, [&](TNode& n) {
    if (n.Token.Kind != TSqlTokenKind::Param) return;
    if (n.Token.Text == "?") {
      n.Token.Text = "?" + IntToStr(++positional);
    } else if (n.Token.Text[0] == '?') {
      Refuse("numbered placeholders together with (+)");
    } else {
      named = true;
    }
  });
  if (named && positional) Refuse("named and positional placeholders together with (+)");
}

bool NeedsRewrite(const std::vector<TSqlToken>& tokens) {
  // Each word that a later pass translates or refuses must be listed here too; a statement whose
  // only Oracle form is missing from the list would be returned unchanged.
  static const char* const words[] = {"nvl", "sysdate", "to_char", "dual", "unique", "minus", "rownum",
                                      "update", "delete", "decode", "to_date", "to_number", "trunc",
                                      "nvl2", "add_months", "months_between", "last_day", "nextval",
                                      "currval", "rowid", "connect", "merge"};
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (t.Kind == TSqlTokenKind::String && t.Text == "''") return true;
    if (t.IsSymbol("+")) {
      // Finds "(" followed by "+" across blanks and comments. It is only a hint: "(+5)" also
      // starts the rewriting, but IsOuterMark does not take it for a mark.
      size_t j = i;
      while (j > 0 && !tokens[j - 1].Significant()) --j;
      if (j > 0 && tokens[j - 1].IsSymbol("(")) return true;
    }
    if (t.Kind == TSqlTokenKind::Word &&
        std::any_of(std::begin(words), std::end(words), [&](const char* w) { return t.IsWord(w); })) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string RewriteOracleSql(const std::string& sql) {
  const std::vector<TSqlToken> tokens = TokenizeSql(sql);
  // Such a text skips Parse as well, so its parentheses are not checked here.
  if (!NeedsRewrite(tokens)) return sql;
  TNodes nodes = Parse(tokens);
  // The numbers must be given while the placeholders still stand as written, before RewriteLevel
  // moves conditions. Without a mark no condition changes places, and a plain "?" can stay.
  if (ContainsOuterMark(nodes)) NumberPlaceholders(nodes);
  RewriteDmlAlias(nodes);
  RewriteLevel(nodes);
  std::string out;
  Write(nodes, out);
  return out;
}
