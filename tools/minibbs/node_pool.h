// The BBS's nodes: each caller holds one from connect to hang-up.
#pragma once
#include <mutex>
#include <vector>

namespace minibbs {

class NodePool {
 public:
  explicit NodePool(int nodes) : busy_(size_t(nodes), false) {}
  // The lowest free node (1-based), or 0 when all are busy.
  int Take();
  void Give(int node);

 private:
  std::mutex mutex_;
  std::vector<bool> busy_;
};

}  // namespace minibbs
