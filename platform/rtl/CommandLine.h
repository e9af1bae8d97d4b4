#pragma once
// The program's command line: the arguments as the program got them, taken when this library
// loads, so no main() has to hand them over.
#include <string>
#include <vector>

namespace rtl {

// The number of arguments after the program's name.
int ParamCount();
// 0: the program's full path; 1..ParamCount(): the arguments; any other index: empty.
std::string ParamStr(int AIndex);
// Replaces the arguments (the program's name first) for a test that drives a program's
// options in its own process; ParamStr(0) then gives AArguments[0].
void SetParams(std::vector<std::string> AArguments);

}  // namespace rtl
