// The BBS's nodes: a caller holds one while its door runs.
#pragma once
#include <mutex>
#include <vector>

namespace minibbs {

class NodePool {
 public:
  explicit NodePool(int nodes) : busy_(size_t(nodes), false) {}
  // The lowest free node (1-based), or 0 when all are busy.
  int Take();
  bool AnyFree();
  void Give(int node);

 private:
  std::mutex mutex_;
  std::vector<bool> busy_;
};

}  // namespace minibbs
