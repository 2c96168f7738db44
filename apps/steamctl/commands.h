// steamctl's commands. Each takes the Steam root and its remaining arguments, prints what it did
// (or a clear message on stderr) and returns the process exit code.
#pragma once
#include <string>
#include <vector>

using Args = std::vector<std::string>;

int usage();
int fail(const std::string& message);
// Says what went wrong on stderr, for a command that goes on.
void warn(const std::string& message);
int cmdUsers(const std::string& root, const Args& args);
int cmdUser(const std::string& root, const Args& args);
int cmdFriend(const std::string& root, const Args& args);
int cmdWorkshop(const std::string& root, const Args& args);
int cmdSubscribe(const std::string& root, const Args& args, bool subscribe);
int cmdSubscriptions(const std::string& root, const Args& args);
int cmdAchievements(const std::string& root, const Args& args);
