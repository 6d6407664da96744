#include "tools/minibbs/node_pool.h"

namespace minibbs {

int NodePool::Take() {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < busy_.size(); ++i) {
    if (!busy_[i]) {
      busy_[i] = true;
      return int(i) + 1;
    }
  }
  return 0;
}

bool NodePool::AnyFree() {
  std::lock_guard lock(mutex_);
  for (bool busy : busy_) {
    if (!busy) return true;
  }
  return false;
}

void NodePool::Give(int node) {
  std::lock_guard lock(mutex_);
  if (node >= 1 && size_t(node) <= busy_.size()) busy_[size_t(node) - 1] = false;
}

}  // namespace minibbs
