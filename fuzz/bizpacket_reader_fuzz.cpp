// Any bytes given to the binary packet reader: it must neither read outside
// its copy nor size an allocation from a count the bytes cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "messaging/BizPacket2Impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBiz2Unpacker reader;
  reader.Open(data, static_cast<int32_t>(size));
  if (reader.GetDatasetCount() > 255) std::abort();  // at most what the count byte declares
  for (int32_t d = 0; d < reader.GetDatasetCount(); ++d) {
    reader.SelectDataset(d);
    TBizDataset* dataset = reader.GetDataset(d);
    if (dataset == nullptr || dataset->GetIndex() != d) std::abort();
    // Rows without fields cost no bytes, so a short input may declare 2^31 of them.
    int32_t rowsLeft = 4096;
    for (reader.First(); !reader.Eof() && rowsLeft > 0; reader.Next(), --rowsLeft)
      for (int32_t f = 0; f <= reader.GetFieldCount(); ++f) reader.FieldByName(f)->GetValue().AsString();
    reader.MoveBy(-3);
    reader.MoveTo(reader.GetRowCount() / 2);
    reader.Last();
    reader.Prior();
  }
  // A second packet into the same reader reuses its buffers.
  reader.Open(data, static_cast<int32_t>(size / 2));
  return 0;
}
