// Translates the Oracle forms the system's statements use into SQLite's
// dialect, on the token structure of the statement (never by text search):
//   - outer joins written with (+) in a comma-joined FROM list become LEFT
//     JOINs; a condition on the outer table without (+) stays in WHERE, so it
//     still turns the join into an inner one, as in Oracle;
//   - nvl(a, b) -> coalesce(a, b); bare sysdate -> kx_sysdate(), the database
//     clock; to_char(<date>, '<mask>') -> strftime for the masks yyyy mm dd
//     hh24 mi ss with the separators - : / . , and blank;
//   - "from dual" is dropped; "select unique" -> "select distinct";
//     "minus" -> "except";
//   - select ... from (<subquery>) [alias] where rownum <= N (or < N) moves
//     the limit into the subquery, which keeps it valid as a union member;
//   - update <table> <alias> set <alias>.<column> = ... -> update <table> AS
//     <alias> set <column> = ...;
//   - the literal '' is NULL, as Oracle reads it.
// Positional "?" placeholders are numbered (?1, ?2, ...) when conditions move,
// so they keep their values. A statement that needs none of this comes back
// unchanged. An Oracle form outside this list, or one of these in a shape not
// listed, raises Exception naming it instead of being guessed at.
#pragma once

#include <string>

std::string RewriteOracleSql(const std::string& sql);
