// A user's achievements for one application, kept in memory and persisted by save().
#pragma once
#include <map>
#include <string>

namespace steamlocal {

class StatsStore {
 public:
  bool load(const std::string& path);  // a missing file is an empty set
  bool save() const;
  static bool validName(const char* name);
  bool get(const std::string& name) const;
  void set(const std::string& name, bool achieved);
  void clearAll() { achieved_.clear(); }
  const std::map<std::string, bool>& all() const { return achieved_; }

 private:
  std::string path_;
  std::map<std::string, bool> achieved_;
};

}  // namespace steamlocal
