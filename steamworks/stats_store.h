// A user's achievements for one application, kept in memory and persisted by save().
#pragma once
#include <map>
#include <string>
#include <vector>

namespace steamlocal {

class StatsStore {
 public:
  // A missing file is an empty set; false when the file is there but cannot be read. Changes made
  // here and not saved yet stay, over what the file holds.
  bool load(const std::string& path);
  // Writes the changes made here since load (or the last save) over what the file holds now, so
  // that changes another process made meanwhile stay; lines that are no achievement are kept as
  // they were. Hold the user's UserFilesLock around it.
  bool save();
  static bool validName(const char* name);
  bool get(const std::string& name) const;
  void set(const std::string& name, bool achieved);
  void clearAll();
  const std::map<std::string, bool>& all() const { return achieved_; }
  // The numbers (from 1) of the lines of the file last read that are no achievement.
  const std::vector<size_t>& damagedLines() const { return damaged_.numbers; }

 private:
  struct Unreadable {
    std::vector<std::string> lines;
    std::vector<size_t> numbers;
  };
  static bool read(const std::string& path, std::map<std::string, bool>& achieved, Unreadable& damaged);

  std::string path_;
  std::map<std::string, bool> achieved_;
  Unreadable damaged_;
  std::map<std::string, bool> changes_;
  bool clearedAll_ = false;
};

}  // namespace steamlocal
