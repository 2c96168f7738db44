// steamctl workshop list, subscribe, unsubscribe, subscriptions
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "apps/steamctl/commands.h"
#include "steamworks/workshop_store.h"

using namespace steamlocal;

namespace {
// Succeeds only when the whole text is a decimal number from 1 to kWorkshopMaxId, and writes id
// only then. For example, "12x" leaves end on 'x' and fails, and "0" fails.
bool parseItem(const std::string& text, PublishedFileId_t& id) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || !end || *end || v == 0 || v > kWorkshopMaxId) return false;
  id = v;
  return true;
}

void printItem(const ItemMeta& m) {
  std::printf("%-10llu %-24s %8u bytes  owner %llu  \"%s\"\n", (unsigned long long)m.id,
              shownFileName(m.fileName).c_str(), m.size, (unsigned long long)m.owner, m.title.c_str());
}
}  // namespace

// Takes exactly the word "list". It prints one line per Workshop item of the game and exits 0 even
// when there are none.
int cmdWorkshop(const std::string& root, const Args& args) {
  if (args.size() != 1 || args[0] != "list") return usage();
  std::vector<ItemMeta> items = WorkshopStore(root).items(k_lumaAppId);
  if (items.empty()) std::printf("no Workshop items yet (the game's editor publishes them)\n");
  for (const ItemMeta& m : items) printItem(m);
  return 0;
}

// args[0] is the profile and args[1] is the item. The profile is loaded before the id is parsed,
// so an unknown profile is reported before a bad id.
int cmdSubscribe(const std::string& root, const Args& args, bool subscribe) {
  if (args.size() != 2) return usage();
  Profile p;
  std::string error;
  PublishedFileId_t id = 0;
  if (!loadProfile(root, args[0], p, error)) return fail(error);
  if (!parseItem(args[1], id)) return fail("bad item id \"" + args[1] + "\" (1 to 2147483647)");
  WorkshopStore store(root);
  EResult r = subscribe ? store.subscribe(p, k_lumaAppId, id) : store.unsubscribe(p, k_lumaAppId, id);
  // The store's lock, held by another program past the wait asked for, or that cannot be taken.
  if (!store.lockProblem().empty()) return fail(store.lockProblem());
  // The same result means different things by direction: subscribing, the item is absent from the
  // store; unsubscribing, the profile had no such subscription.
  if (r == k_EResultFileNotFound)
    return fail(subscribe ? "no Workshop item " + args[1] + " for this game" : p.name + " is not subscribed to " + args[1]);
  // Any other failure is put down to writing the file. The reason shown is whatever errno the
  // store's calls left behind.
  if (r != k_EResultOK)
    return fail("cannot write the subscriptions of " + p.name + " (" + store.subscriptionPath(p, k_lumaAppId) + ": " +
                std::strerror(errno) + ")");
  std::printf("%s %s %s\n", p.name.c_str(), subscribe ? "subscribed to" : "unsubscribed from", args[1].c_str());
  return 0;
}

int cmdSubscriptions(const std::string& root, const Args& args) {
  if (args.size() != 1) return usage();
  Profile p;
  std::string error;
  if (!loadProfile(root, args[0], p, error)) return fail(error);
  WorkshopStore store(root);
  // The ids are printed in the file's order. An id whose item cannot be loaded still gets a line,
  // so nothing subscribed is hidden.
  const WorkshopStore::Subscriptions list = store.readSubscriptions(p, k_lumaAppId);
  if (list.unreadable) return fail("damaged subscriptions file " + store.subscriptionPath(p, k_lumaAppId) + " (it cannot be read)");
  for (PublishedFileId_t id : list.ids) {
    ItemMeta m;
    if (store.load(id, m))
      printItem(m);
    else
      std::printf("%-10llu (missing from the store)\n", (unsigned long long)id);
  }
  // damagedLines and damagedLineNumbers are read by the same index.
  for (size_t i = 0; i < list.damagedLines.size(); i++)
    warn("damaged subscriptions file " + store.subscriptionPath(p, k_lumaAppId) + ": line " +
         std::to_string(list.damagedLineNumbers[i]) + " is no item id; it is kept as it is, and the game syncs no "
         "Workshop items until it is fixed");
  // Exits 1 when any line is damaged, even though every readable subscription was printed.
  return list.damagedLines.empty() ? 0 : 1;
}
