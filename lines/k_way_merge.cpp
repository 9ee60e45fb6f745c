/*
 * Merges the sources through a loser tree over their heads. The constructor pulls the first line
 * of each source and plays the tournament bottom-up, leaving the loser at each inner node and the
 * overall winner aside; Advance pulls the winner's next line and replays only the path from its
 * leaf to the root. A source that has ended is not live and loses to any live one, so the merge is
 * done once the winner is not live. The first source that fails is remembered, and MergeSources
 * stops on it.
 */
#include "lines/k_way_merge.h"

#include <utility>
#include <vector>

#include "lines/abbreviated_key.h"

namespace {

class LoserTree {
 public:
  LoserTree(std::span<MergeSource* const> sources, LineCollator& collator)
      : sources_(sources), collator_(collator), live_(sources.size()), losers_(sources.size()) {
    const size_t k = sources.size();
    for (size_t i = 0; i < k; ++i) Pull(i);
    // Leaves are the nodes k .. 2k-1, inner nodes 1 .. k-1; node i has children 2i, 2i+1.
    std::vector<size_t> winners(2 * k);
    for (size_t i = 0; i < k; ++i) winners[k + i] = i;
    // For k = 3: leaves 3, 4, 5; node 2 plays leaves 4 and 5, node 1 plays leaf 3 against node 2's
    // winner. For k = 1 no match is played.
    for (size_t node = k - 1; node >= 1; --node) {
      size_t a = winners[2 * node];
      size_t b = winners[2 * node + 1];
      if (Before(a, b)) {
        winners[node] = a;
        losers_[node] = b;
      } else {
        winners[node] = b;
        losers_[node] = a;
      }
    }
    winner_ = k == 1 ? 0 : winners[1];
  }

  bool Done() const { return !live_[winner_]; }
  MergeSource& Winner() const { return *sources_[winner_]; }
  // The first source that could not be read on.
  const IoStatus& Failure() const { return failure_; }

  // Moves the winner's source on and plays its path again.
  void Advance() {
    Pull(winner_);
    size_t w = winner_;
    // Source w sits at leaf k + w, whose parent is (k + w) / 2. At each node the stored loser
    // plays the rising candidate; the winner rises and the other stays. For k = 3, w = 1: leaf 4,
    // then nodes 2 and 1.
    for (size_t node = (sources_.size() + w) / 2; node >= 1; node /= 2) {
      if (Before(losers_[node], w)) std::swap(losers_[node], w);
    }
    winner_ = w;
  }

 private:
  void Pull(size_t source) {
    live_[source] = sources_[source]->Next();
    // Only the first failure is kept; later sources that end add nothing.
    if (!live_[source] && failure_.ok()) failure_ = sources_[source]->status();
  }

  bool Before(size_t a, size_t b) {
    if (!live_[a]) return false;
    if (!live_[b]) return true;
    int order = CompareLines(collator_, sources_[a]->key, sources_[a]->line, sources_[b]->key,
                             sources_[b]->line);
    // Equal lines go by source index, which keeps the merge stable.
    return order != 0 ? order < 0 : a < b;
  }

  std::span<MergeSource* const> sources_;
  LineCollator& collator_;
  std::vector<char> live_;
  std::vector<size_t> losers_;
  size_t winner_ = 0;
  IoStatus failure_;
};

}  // namespace

IoStatus MergeSources(std::span<MergeSource* const> sources, LineCollator& collator,
                      const MergeSink& sink) {
  if (sources.empty()) return IoStatus();
  LoserTree tree(sources, collator);
  // A failed source is not live and would otherwise be passed over like one that has ended, so
  // failure is tested first.
  while (tree.Failure().ok() && !tree.Done()) {
    const MergeSource& head = tree.Winner();
    // Stopped by the sink, the merge returns the failure status, which is ok unless a source
    // failed.
    if (!sink(head.key, head.line)) break;
    tree.Advance();
  }
  return tree.Failure();
}
