#pragma once
// The standard output and error of a program started through Process (ProcessSpec::output and
// ::errors both set to path()), read as they come: for what it says while it still runs.

#include "tests/support/process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::string text() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // True once part has been written; false once the writer has ended without writing it, or
    // past the seconds (a hung writer): the failure is told then, naming what was awaited.
    bool waitFor(const std::string& part, Process& writer, const std::string& what,
                 double seconds = kProcessDeadlineSeconds,
                 const std::source_location& where = std::source_location::current()) const
    {
        const StallDeadline deadline(seconds);
        while (text().find(part) == std::string::npos) {
            const bool ended = !writer.running();
            if ((ended && text().find(part) == std::string::npos) || deadline.passed()) {
                reportProcessFailure("no \"" + part + "\" from " + what + " " + writer.describe() + ": " +
                                         (ended ? "it ended first" : deadline.told()) + "; it wrote: " + text(),
                                     where);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::string path_;
};
