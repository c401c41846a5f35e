// The host's glue to Regina: the registrations of one script thread and RexxStart.
#pragma once
#include <string>

namespace rexx {

// On the script thread: registers the environment "Varnek", the functions and the exit
// "Varnekexit" for this thread's interpreter; Deregister takes them back.
void RegisterWithInterpreter();
void DeregisterFromInterpreter();

// Runs the script at path; RexxStart's result. A RETURN value is put in result.
long RunInterpreter(const std::string& path, std::string& result);

}  // namespace rexx
