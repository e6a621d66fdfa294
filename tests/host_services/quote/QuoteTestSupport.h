// Helpers of the quote road tests: a scratch host folder and the call log.
#pragma once

#include <string>
#include <vector>

#include "platform/win/Windows.h"

// A fresh folder that the process takes as its host executable's folder
// while the object lives (the module folder stays where it was unless asked).
class TScratchHost {
 public:
  explicit TScratchHost(const std::string& exeName = "vobhost", bool keepModuleFolder = true);
  ~TScratchHost();
  TScratchHost(const TScratchHost&) = delete;
  TScratchHost& operator=(const TScratchHost&) = delete;
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder, FOldExe, FOldModules;
};

// Lines of the call log files under folder/Logs/ that contain needle, after
// the log was freed; waits for the writer to reach the disk.
int CallLogLinesWith(const std::string& folder, const std::string& needle, int expected);

struct TRecordedBox {
  std::string Text, Caption;
  UINT Flags = 0;
};
// Records every message box while it lives and answers IDOK.
class TBoxRecorder {
 public:
  TBoxRecorder();
  ~TBoxRecorder();
  std::vector<TRecordedBox> Boxes;
};
