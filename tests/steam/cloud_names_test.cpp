#include <gtest/gtest.h>

#include "steamworks/cloud_names.h"

using steamlocal::canonicalCloudName;

TEST(CloudNames, CanonicalFormKeepsCaseAndUnifiesSeparators) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"lumabrook.sav", "lumabrook.sav"},
      {"workshop\\Level One.MAP", "workshop/Level One.MAP"},
      {"maps/ABC.map", "maps/ABC.map"},
      {"a\\b/c", "a/b/c"},
      {"..x", "..x"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(canonicalCloudName(c.in, out)) << c.in;
    EXPECT_EQ(out, c.out);
  }
}

TEST(CloudNames, NamesThatCouldLeaveTheFolderAreRefused) {
  std::string long259(259, 'x'), long260(260, 'x');
  const char* bad[] = {"", "/etc/passwd", "\\abs", "..", ".", "a/../b", "a\\..\\..\\b", "a//b", "a/", "./a",
                       "bad\nname", "tab\there", "del\x7f", long260.c_str()};
  for (const char* name : bad) {
    std::string out = "left";
    EXPECT_FALSE(canonicalCloudName(name, out)) << name;
  }
  std::string out;
  EXPECT_FALSE(canonicalCloudName(nullptr, out));
  EXPECT_TRUE(canonicalCloudName(long259.c_str(), out));
}

TEST(CloudNames, KeyMatchesWithoutLetterCase) {
  std::string a, b;
  ASSERT_TRUE(canonicalCloudName("Maps\\Abc.MAP", a));
  ASSERT_TRUE(canonicalCloudName("maps/abc.map", b));
  EXPECT_NE(a, b);
  EXPECT_EQ(steamlocal::cloudNameKey(a), steamlocal::cloudNameKey(b));
}
