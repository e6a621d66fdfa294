// The host's function library "q5pubfunc.dll": service calls, tolerant
// comparisons, text splitting and boxes. One module for the process, loaded
// with its exports by the task library's load step beside the Tuxedo client
// (by the first call where no load step runs) and held until the process
// ends.
#pragma once

#include <cstdint>
#include <string>

// Loads the library unless that has been tried before. Raises Exception
// "DLL [ q5pubfunc.dll ] 加载失败！" when it could not be loaded; the failure
// is kept, and every call below raises it too. An export the library lacks
// raises "DLL [ q5pubfunc.dll ] 函数 [ <name> ] 加载失败！" when it is called.
void LoadHostFunctions();

namespace HostFunctions {

// 0 when the reply is in Output.
int CallServiceE(const std::string& ServiceName, const std::string& Input, std::string& Output);
// 0 or more on success; Output holds what the service answered.
int CallService2C(const std::string& ServiceName, const std::string& Input, std::string& Output, uint8_t Flags);
// Equal within the library's tolerance; exact for whole numbers.
bool FEqual(double A, double B);
bool FMoreThan(double A, double B);
bool FLessEqual(double A, double B);
bool FMoreEqual(double A, double B);
// The part of Text with that index (from 0) between separators.
std::string kxGetCol(const std::string& Text, int Index, const std::string& Separator);
void AppMsgWarn(const std::string& Text);
void AppMsgBox(const std::string& Text);

}  // namespace HostFunctions
