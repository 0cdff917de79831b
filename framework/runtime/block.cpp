// The audio thread's run of one block. Nothing here may allocate in an ordinary block: every list
// was given its room at processing setup.
#include <algorithm>
#include <cmath>

#include "framework/runtime/instance.h"

namespace nuvrel::runtime {

Instance::Block::Block(Instance& in, int32_t numSamples, PointReader read) : in_(in), read_(read) {
  // Counted before the switch is read: a main thread that stops processing and then sees no
  // call in flight knows that no later call gets past this check.
  in_.inProcess.fetch_add(1, std::memory_order_seq_cst);
  processing_ = in_.processing.load(std::memory_order_seq_cst);
  if (!processing_) return;
  // Never null: the instance publishes a context at construction and at every setup.
  ctx_ = in_.processCtx.load(std::memory_order_seq_cst);
  process::Context& ctx = *ctx_;
  ctx.SampleRate = in_.SampleRate();
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  // Each bus's channels are mapped again by the host's call, or cleared when the block runs.
  ++in_.blockNumber;
  in_.mappedInputs = 0;
  in_.mappedOutputs = 0;
  ctx.SetNumSamples(numSamples);
  ctx.Transport = process::TransportInfo{};
  in_.blockQueues.clear();
  in_.blockNotes.clear();
}

namespace {

// One bus's channels into its view and at `mapped` in the flat list, all of them or none; room
// for every channel was given at setup. Returns whether the bus was mapped.
bool mapBus(std::vector<process::Channel>& flat, size_t& mapped, std::vector<process::BusBuffers>* views,
            int32_t index, float* const* channels, int32_t count, int32_t n) {
  if (!views || index < 0 || size_t(index) >= views->size() || !channels) return false;
  process::BusBuffers& view = (*views)[size_t(index)];
  if (!view.BusInfo.Active() || view.BusInfo.ChannelCount != count) return false;
  for (int32_t c = 0; c < count; ++c)
    if (!channels[c]) return false;
  if (view.Channels.size() != size_t(count)) view.Channels.resize(size_t(count));
  if (flat.size() < mapped + size_t(count)) flat.resize(mapped + size_t(count));
  process::Channel* views_ = view.Channels.data();
  process::Channel* into = flat.data() + mapped;
  for (int32_t c = 0; c < count; ++c) into[c] = views_[c] = process::Channel(channels[c], size_t(n));
  mapped += size_t(count);
  return true;
}

// A bus the block left out has no channels in it.
void clearUnmapped(std::vector<process::BusBuffers>& views, const std::vector<uint64_t>& lastMapped, uint64_t block) {
  for (size_t i = 0; i < views.size(); ++i)
    if (lastMapped[i] != block && !views[i].Channels.empty()) views[i].Channels.clear();
}

}  // namespace

void Instance::Block::MapInput(int32_t index, float* const* channels, int32_t count) {
  process::Context& ctx = *ctx_;
  if (mapBus(ctx.Input, in_.mappedInputs, ctx.Buses ? &ctx.Buses->InputBuses : nullptr, index, channels, count,
             ctx.NumSamples()))
    in_.inputBusBlock[size_t(index)] = in_.blockNumber;
}

void Instance::Block::MapOutput(int32_t index, float* const* channels, int32_t count) {
  process::Context& ctx = *ctx_;
  if (mapBus(ctx.Output, in_.mappedOutputs, ctx.Buses ? &ctx.Buses->OutputBuses : nullptr, index, channels, count,
             ctx.NumSamples()))
    in_.outputBusBlock[size_t(index)] = in_.blockNumber;
}

void Instance::finishMapping(process::Context& ctx) {
  if (ctx.Input.size() != mappedInputs) ctx.Input.resize(mappedInputs);
  if (ctx.Output.size() != mappedOutputs) ctx.Output.resize(mappedOutputs);
  // A block that mapped every bus in full leaves nothing to clear.
  if (!ctx.Buses || (mappedInputs == inputChannels && mappedOutputs == outputChannels)) return;
  clearUnmapped(ctx.Buses->InputBuses, inputBusBlock, blockNumber);
  clearUnmapped(ctx.Buses->OutputBuses, outputBusBlock, blockNumber);
}

void Instance::Block::OfferQueue(uint32_t id, int32_t points, void* queue) {
  in_.offerQueue(*ctx_, read_, id, points, queue);
}

void Instance::Block::AddChange(uint32_t id, int32_t offset, double normalized) {
  // Changes for parameters the plug-in does not have would only take room from those it has.
  if (param::Parameter* target = in_.Parameters().Get(id)) ctx_->AddParameterChange(id, normalized, offset, target);
}

void Instance::Block::AddNote(const midi::Event& e) { in_.blockNotes.push_back(e); }

void Instance::Block::Run(BlockReports* reports) {
  process::Context& ctx = *ctx_;
  in_.finishMapping(ctx);
  if (read_ && !in_.blockQueues.empty()) in_.collectChanges(ctx, read_);
  if (in_.programs) in_.programs->applyPending(ctx.GetParameterChanges(), [&] { in_.reportMoved(reports, 0); });
  if (ctx.HasParameterChanges()) {
    ctx.SortParameterChanges();
    in_.runPieces(ctx, reports);
  } else {
    if (!in_.blockNotes.empty()) in_.publishNotes(ctx, 0, ctx.NumSamples());
    in_.proc->ProcessAudio(ctx);
    if (in_.noteOutputBus && !ctx.Events().OutputEmpty()) in_.sendNotes(ctx, reports, 0);
  }
}

void Instance::offerQueue(process::Context& ctx, PointReader read, uint32_t id, int32_t points, void* queue) {
  // Points for parameters the plug-in does not have would only take room from those it has.
  param::Parameter* target = Parameters().Get(id);
  if (!target || points <= 0 || !read) return;
  if (blockQueues.size() == blockQueues.capacity()) {
    // More queues than the store has entries: this one gets its last point, if any room is left.
    collectLastReadable(ctx, read, queue, target, points, 0);
    return;
  }
  blockQueues.push_back({queue, target, points});
}

void Instance::collectChanges(process::Context& ctx, PointReader read) {
  int64_t total = 0;
  for (const hostQueue& q : blockQueues) total += q.points;
  if (total <= ctx.ParameterChangeCapacity()) {
    for (const hostQueue& q : blockQueues) {
      for (int32_t k = 0; k < q.points; ++k) collectPoint(ctx, read, q.queue, q.target, k);
    }
    return;
  }
  blockKeep.clear();
  for (const hostQueue& q : blockQueues) blockKeep.push_back(q.points);
  process::ShareChangeStore(blockKeep, ctx.ParameterChangeCapacity());
  for (size_t i = 0; i < blockQueues.size(); ++i) {
    const hostQueue& q = blockQueues[i];
    const int32_t kept = blockKeep[i];
    int32_t lastRead = -1;
    for (int32_t k = 0; k < kept; ++k) {
      const int32_t index = process::KeptPoint(k, kept, q.points);
      if (collectPoint(ctx, read, q.queue, q.target, index)) lastRead = index;
    }
    // The value a queue ends on is the one that must not be lost, even from a host whose queue
    // claims points it cannot give: a kept point that did not read left room for it.
    if (lastRead != q.points - 1) collectLastReadable(ctx, read, q.queue, q.target, q.points, lastRead + 1);
  }
}

bool Instance::collectPoint(process::Context& ctx, PointReader read, void* queue, param::Parameter* target,
                            int32_t index) {
  if (!read(queue, index, &cOffset, &cValue)) return false;
  ctx.AddParameterChange(target->ID, cValue, cOffset, target);
  return true;
}

void Instance::collectLastReadable(process::Context& ctx, PointReader read, void* queue, param::Parameter* target,
                                   int32_t points, int32_t from) {
  for (int32_t k = points - 1; k >= from; --k) {
    if (collectPoint(ctx, read, queue, target, k)) return;
  }
}

void Instance::runPieces(process::Context& ctx, BlockReports* reports) {
  const int32_t n = ctx.NumSamples();
  // Every view the pieces move along the block, flat and per bus: each mapped channel holds
  // the whole block, so a piece is a view of each of them from its own first sample.
  pieceLists.clear();
  pieceBases.clear();
  const auto keep = [this](std::vector<process::Channel>& list) {
    pieceLists.push_back({&list, pieceBases.size(), list.size()});
    for (const process::Channel& ch : list) pieceBases.push_back(ch.data());
  };
  keep(ctx.Input);
  keep(ctx.Output);
  if (ctx.Buses) {
    for (auto& b : ctx.Buses->InputBuses) keep(b.Channels);
    for (auto& b : ctx.Buses->OutputBuses) keep(b.Channels);
  }
  const auto changes = ctx.GetParameterChanges();
  int32_t lastOffset = 0;
  size_t i = 0;
  while (i < changes.size()) {
    const int32_t end = std::min(changes[i].SampleOffset, n);
    if (lastOffset < end) {
      runPiece(ctx, reports, lastOffset, end);
      lastOffset = end;
    }
    size_t j = i + 1;
    while (j < changes.size() && changes[j].SampleOffset == changes[i].SampleOffset) ++j;
    applyChanges(ctx, changes.subspan(i, j - i), reports);
    i = j;
  }
  if (lastOffset < n) runPiece(ctx, reports, lastOffset, n);
  movePieceViews(0, n);
}

void Instance::movePieceViews(int32_t start, int32_t end) {
  const size_t length = size_t(end - start);
  float* const* bases = pieceBases.data();
  for (const pieceList& l : pieceLists) {
    // A list the processor reshaped itself is left as it made it.
    if (l.list->size() != l.count) continue;
    process::Channel* views = l.list->data();
    for (size_t k = 0; k < l.count; ++k) views[k] = process::Channel(bases[l.first + k] + start, length);
  }
}

void Instance::applyChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                            BlockReports* reports) {
  if (programs) {
    for (const auto& c : group) {
      if (c.ParamID != programs->parameterID()) continue;
      auto index = programs->index(c.Value);
      if (!index) continue;
      // A switch after the block's last sample is told at that sample.
      programs->applyFromBlock(
          *index, [&] { reportMoved(reports, std::clamp(c.SampleOffset, 0, std::max(ctx.NumSamples() - 1, 0))); });
    }
  }
  for (const auto& c : group) {
    if (programs && c.ParamID == programs->parameterID()) continue;
    param::Parameter* p = ctx.ParameterOf(c);
    if (!p || !std::isfinite(c.Value)) continue;
    const double previous = p->GetNormalized();
    const double v = std::clamp(c.Value, 0.0, 1.0);
    p->SetNormalized(v);
    if (automation) automation->AutomationParameterChanged(c.ParamID, v, previous);
  }
}

void Instance::reportMoved(BlockReports* reports, int32_t offset) {
  if (!reports) return;
  for (const param::Parameter* p : programs->moved()) reports->ValueMoved(p->ID, offset, p->GetNormalized());
}

void Instance::runPiece(process::Context& ctx, BlockReports* reports, int32_t start, int32_t end) {
  const int32_t blockSamples = ctx.NumSamples();
  ctx.SetNumSamples(end - start);
  movePieceViews(start, end);
  if (!blockNotes.empty() || !ctx.Events().InputEmpty()) publishNotes(ctx, start, end);

  process::TransportInfo& t = ctx.Transport;
  if (start > 0 && t.IsPlaying) {
    const process::TransportInfo block = t;
    t.ProjectTimeSamples += start;
    if (t.HasContinuousTime) t.ContinuousTimeSamples += start;
    const double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += double(start) / samplesPerBeat;
    proc->ProcessAudio(ctx);
    t = block;
  } else {
    proc->ProcessAudio(ctx);
  }
  if (noteOutputBus && !ctx.Events().OutputEmpty()) sendNotes(ctx, reports, start);
  ctx.SetNumSamples(blockSamples);
}

void Instance::publishNotes(process::Context& ctx, int32_t start, int32_t end) {
  ctx.ClearInputEvents();
  for (const auto& e : blockNotes) {
    if (e.Offset >= start && e.Offset < end) ctx.AddInputEvent(e.ShiftOffset(start));
  }
}

void Instance::sendNotes(process::Context& ctx, BlockReports* reports, int32_t pieceStart) {
  if (!reports || !reports->TakesNotes || !noteOutputBus->Active()) return;
  ctx.AppendOutputEvents(outputNotes);
  const int32_t n = ctx.NumSamples();
  for (const auto& e : outputNotes) {
    if (e.Offset < 0 || e.Offset >= n || e.Note() > 127 || e.Velocity() > 127 || e.Channel > 15) continue;
    if (e.Type != midi::EventTypeNoteOn && e.Type != midi::EventTypeNoteOff) continue;
    reports->NoteSent(e.ShiftOffset(-pieceStart));
  }
  outputNotes.clear();
  ctx.ClearOutputEvents();
}

}  // namespace nuvrel::runtime
