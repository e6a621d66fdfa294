// GB2312 orders its level-1 characters (B0A1-D7F9) by reading: the letter
// blocks by area-position code, area × 100 + position. Self-contained, so
// the pinyin table generator under tools/ reads the same blocks. 搭 (2078),
// the first dā behind 错 cuò, opens D.
#pragma once

struct TGb2312Block {
  char letter;
  int from;
  int to;
};

inline constexpr TGb2312Block kGb2312Level1Blocks[] = {
    {'A', 1601, 1636}, {'B', 1637, 1832}, {'C', 1833, 2077}, {'D', 2078, 2273}, {'E', 2274, 2301},
    {'F', 2302, 2432}, {'G', 2433, 2593}, {'H', 2594, 2786}, {'J', 2787, 3105}, {'K', 3106, 3211},
    {'L', 3212, 3471}, {'M', 3472, 3634}, {'N', 3635, 3721}, {'O', 3722, 3729}, {'P', 3730, 3857},
    {'Q', 3858, 4026}, {'R', 4027, 4085}, {'S', 4086, 4389}, {'T', 4390, 4557}, {'W', 4558, 4683},
    {'X', 4684, 4924}, {'Y', 4925, 5248}, {'Z', 5249, 5589},
};

// The upper-case letter of the block of the pair's area-position code, or
// "_" outside every block. Any lead/trail pair is reckoned the same way.
constexpr char Gb2312Level1Letter(unsigned char lead, unsigned char trail) {
  const int q = (lead - 160) * 100 + (trail - 160);
  for (const TGb2312Block& block : kGb2312Level1Blocks)
    if (q >= block.from && q <= block.to) return block.letter;
  return '_';
}
