#pragma once
// The render tools' bundle and plug-in for LV2, through Debian's lilv: the bundle's plug-ins read
// from its Turtle in a world of their own (lv2host::World: the system's vocabularies read after
// it, so another build of the same URIs there is left out, and nothing of ~/.lv2), each plug-in
// one instance whose control ports hold plain values, run as a host runs it. The format adds
// itself for ".lv2" bundles.
#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/lv2host/urids.h"
#include "tools/lv2host/world.h"
#include "tools/render/render.h"

namespace nuvrel::render {


class lv2Bundle final : public Bundle, public std::enable_shared_from_this<lv2Bundle> {
 public:
  // path is the .lv2 bundle directory.
  static Result<std::shared_ptr<Bundle>> Open(const std::string& path);

  lv2Bundle(const lv2Bundle&) = delete;
  lv2Bundle& operator=(const lv2Bundle&) = delete;

  const std::string& Path() const override { return path_; }
  std::string_view FormatName() const override { return "LV2"; }
  // The doap:name of each plug-in of the bundle, in the order its binary lists them.
  std::vector<std::string> Classes() const override;
  Result<std::string> Describe() const override;

  LilvWorld* World() const { return world_->Lilv(); }
  lv2host::URIDs& URIDs() const { return *ids_; }
  // A node the bundle keeps for lookups.
  const LilvNode* Node(const char* uri) const { return world_->Node(uri); }

 private:
  lv2Bundle() = default;
  Result<std::unique_ptr<Plugin>> create(size_t index) const override;
  // The plug-in's name (its URI when it has none), as hosts list it.
  static std::string nameOf(const LilvPlugin* p);

  std::string path_;
  std::unique_ptr<lv2host::World> world_;
  std::unique_ptr<lv2host::URIDs> ids_ = std::make_unique<lv2host::URIDs>();
  // The bundle's plug-ins (not the system's), as Classes() lists them.
  std::vector<const LilvPlugin*> plugins_;
};

// A literal or URI as text, "" for none.
std::string lv2Text(const LilvNode* node);

// lilv's objects that their taker frees.
template <typename T, void (*Free)(T*)>
struct lilvFree {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using lilvOwned = std::unique_ptr<T, lilvFree<T, Free>>;
using ownedNode = lilvOwned<LilvNode, lilv_node_free>;
using ownedNodes = lilvOwned<LilvNodes, lilv_nodes_free>;
using ownedInstance = lilvOwned<LilvInstance, lilv_instance_free>;
using ownedState = lilvOwned<LilvState, lilv_state_free>;

}  // namespace nuvrel::render
