#pragma once
// Opening a web address in the user's browser.

namespace video {

// Only http:// and https:// addresses made of printable characters (no spaces) are accepted:
// the address may come from a data file, and nothing else should reach the system's opener.
bool isOpenableUrl(const char* url);

// Returns false when the address is refused or the opener fails.
bool openUrl(const char* url);

}  // namespace video
