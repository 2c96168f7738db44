// A user's achievements for one application, kept in memory and persisted by save() — or, in the
// game, by the client's writer: what is asked to be stored is taken as it stands (unstored()),
// written over the file elsewhere (writeChanges) and handed back (stored()).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace steamlocal {

class StatsStore {
 public:
  // The most an achievements file can hold; a larger file is no achievements file.
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;

  // What the file holds: the achievements, and the lines that are none (kept as they are whenever
  // the file is written again).
  struct FileContent {
    std::map<std::string, bool> achieved;
    std::vector<std::string> damagedLines;
    std::vector<size_t> damagedNumbers;  // from 1
  };
  // The changes made here and not stored yet, as of one moment: upTo counts the changes made until then.
  struct Changes {
    std::map<std::string, bool> set;
    bool clearedAll = false;
    uint64_t upTo = 0;
  };

  // A missing file is an empty set; false when the file is there but cannot be read. Changes made
  // here and not saved yet stay, over what the file holds.
  bool load(const std::string& path);
  // Writes the changes made here since load (or the last save) over what the file holds now, so
  // that changes another process made meanwhile stay; lines that are no achievement are kept as
  // they were. Hold the user's UserFilesLock around it. False with errno set when it cannot.
  bool save();
  static bool validName(const char* name);
  bool get(const std::string& name) const;
  void set(const std::string& name, bool achieved);
  void clearAll();
  const std::map<std::string, bool>& all() const { return achieved_; }
  // The numbers (from 1) of the lines of the file last read that are no achievement.
  const std::vector<size_t>& damagedLines() const { return file_.damagedNumbers; }

  Changes unstored() const;
  // changes were written and the file now holds written: what was changed here since stays over it.
  void stored(const Changes& changes, FileContent written);
  enum class Written { yes, cannotRead, cannotWrite };
  // Writes changes over what the file at path holds now (hold the user's UserFilesLock). When it
  // cannot, why says what is wrong, naming the file; cannotWrite leaves errno set.
  static Written writeChanges(const std::string& path, const Changes& changes, FileContent& written, std::string& why);

 private:
  struct Change {
    bool achieved;
    uint64_t number;
  };
  // False, with why, when the file is there and cannot be read.
  static bool read(const std::string& path, FileContent& content, std::string* why = nullptr);
  void applyChanges();

  std::string path_;
  std::map<std::string, bool> achieved_;
  FileContent file_;
  std::map<std::string, Change> changes_;
  uint64_t changesMade_ = 0;
  uint64_t clearedAllAt_ = 0;  // the number of a clearAll not stored yet, else 0
};

}  // namespace steamlocal
