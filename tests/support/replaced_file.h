#pragma once
// The progress of a writer that replaces one file over and over (a new file renamed over it each
// time): whether it was replaced since last asked, seen by the file's inode.

#include <sys/stat.h>

#include <string>

class ReplacedFile {
public:
    explicit ReplacedFile(std::string path) : path_(std::move(path)) {}
    // True when the file is there and is not the one seen when last asked.
    bool replaced()
    {
        struct stat st;
        if (::stat(path_.c_str(), &st) != 0 || st.st_ino == seen_)
            return false;
        seen_ = st.st_ino;
        return true;
    }

private:
    std::string path_;
    ino_t seen_ = 0;
};
