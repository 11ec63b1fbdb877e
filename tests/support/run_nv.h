#pragma once

// Running the nv program of this build from a test, as a user runs it from a shell.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace nv::test {

// The nv program built beside the tests.
inline std::string nv_program()
{
    return std::string(NV_BINARY_DIR) + "/nv";
}

// The exit status of a finished child, or -1 when a signal ended it.
inline int exit_status(int status)
{
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs nv with arguments as a shell reads them (the caller quotes what needs it); answers its exit
// status, or -1 when a signal ended it.
inline int run_nv(std::string const& arguments)
{
    std::string const command = nv_program() + " " + arguments;
    return exit_status(std::system(command.c_str()));
}

// The same, answering what nv wrote, standard error joined to the output, and setting `status`.
inline std::string run_nv_output(std::string const& arguments, int& status)
{
    std::string const command = nv_program() + " " + arguments + " 2>&1";
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 256> buffer {};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        out += buffer.data();
    status = exit_status(pclose(pipe));
    return out;
}

} // namespace nv::test
