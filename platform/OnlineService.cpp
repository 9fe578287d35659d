/*
 * Runs the machinery every online service shares: a call is queued as a PendingCall, a result slot
 * (CallResultBase) attaches to it by handle and kind, and runCallbacks first hands queued overlay
 * events to the registered OverlayCallback listeners, then runs each ready call's delivery
 * function. Slots and listeners keep a pointer back to the service, and whichever side goes away
 * clears the other's pointer. Downloaded leaderboard rows are kept in downloads_ only while their
 * result is being delivered. The file also chooses the concrete service: a server named in the
 * environment or in settings.json selects ServerOnlineService, and otherwise LocalOnlineService is
 * used.
 */
#include "platform/OnlineService.h"

#include "platform/LocalOnlineService.h"
#include "platform/OnlineRules.h"
#include "platform/ServerOnlineService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

// ---- result slots and overlay listeners ----

bool CallResultBase::attach(OnlineService* service, CallHandle call, int kind)
{
    // False when there is no service, and (through attachResult) when the service is stopped, the
    // handle is 0 or no longer pending, or the call's kind differs from the slot's.
    return service && service->attachResult(this, call, kind);
}

void CallResultBase::cancel()
{
    // The call stays pending and still runs, but with no listener, deliver() returns without
    // handing over anything.
    if (service_)
        service_->detachResult(this);
    service_ = nullptr;
    handle_ = 0;
}

void OverlayCallback::set(OnlineService* service, Handler handler)
{
    // Unregisters first, so calling set() again moves the registration instead of adding the same
    // listener a second time (addOverlayListener does no duplicate check).
    reset();
    handler_ = std::move(handler);
    // With a null service the handler is stored but never registered, so isRegistered() stays
    // false.
    if (service)
        service->addOverlayListener(this);
}

void OverlayCallback::reset()
{
    if (service_)
        service_->removeOverlayListener(this);
    service_ = nullptr;
}

// ---- the pump ----

const std::vector<std::string>& OnlineService::achievementIds()
{
    return gameAchievementIds();
}

OnlineService::~OnlineService()
{
    dropPendingCalls();
    // Once service_ is null, a listener's later reset() does nothing and no longer reaches this
    // destroyed service.
    for (OverlayCallback* listener : overlayListeners_)
        listener->service_ = nullptr;
    overlayListeners_.clear();
}

bool OnlineService::offlineRequested() const
{
    const char* env = std::getenv(OFFLINE_ENV);
    // Only the exact value "1" turns the service off; any other value of the variable leaves it
    // on.
    return offlineFlag_ || (env && std::strcmp(env, "1") == 0);
}

void OnlineService::stopRunning()
{
    dropPendingCalls();
    downloads_.clear();
    overlayQueue_.clear();
    // With running_ false, openCall, attachResult and postOverlayActivated refuse new work and
    // runCallbacks returns at once.
    running_ = false;
}

void OnlineService::dropPendingCalls()
{
    for (PendingCall& call : pending_) {
        if (call.listener) {
            call.listener->service_ = nullptr;
            call.listener->handle_ = 0;
        }
    }
    pending_.clear();
}

void OnlineService::runCallbacks()
{
    if (!running_)
        return;
    collectFinished();
    std::vector<GameOverlayActivated> events;
    // Events that handlers post during this loop go into the emptied queue and wait for the next
    // pump.
    events.swap(overlayQueue_);
    for (const GameOverlayActivated& event : events) {
        // Iterates over a copy because a handler may add or remove listeners, which would
        // invalidate iterators into overlayListeners_.
        const std::vector<OverlayCallback*> listeners = overlayListeners_;
        for (OverlayCallback* listener : listeners) {
            // A handler may have removed another listener.
            if (std::find(overlayListeners_.begin(), overlayListeners_.end(), listener) == overlayListeners_.end())
                continue;
            // The copy keeps the handler alive even if it resets or replaces its own
            // OverlayCallback while it runs.
            OverlayCallback::Handler handler = listener->handler_;
            if (handler)
                handler(event);
        }
    }
    // Only the calls made before this pump; handlers' new calls wait for the next one. A call
    // whose result is not there yet keeps its place.
    size_t at = 0;
    // Each pass either skips one call that is not ready or removes one, so count limits the loop
    // to the calls present at the start, and calls that run() appends stay behind them. Example:
    // pending [ready, waiting, ready] runs index 0, skips the waiting one (at becomes 1), then
    // runs the last. running_ stops the loop if a handler shut the service down.
    for (size_t count = pending_.size(); count > 0 && running_ && at < pending_.size(); --count) {
        if (!pending_[at].run) {
            ++at;
            continue;
        }
        // The call is taken out before it runs, so whatever run() queues or attaches cannot move
        // it or touch it in pending_.
        PendingCall call = std::move(pending_[at]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(at));
        call.run(call);
    }
}

CallHandle OnlineService::openCall(int kind)
{
    if (!running_)
        return 0;
    PendingCall call;
    // Handles start at 1 and only grow, which keeps 0 free to mean that no call was made.
    call.handle = nextCall_++;
    call.kind = kind;
    pending_.push_back(std::move(call));
    return pending_.back().handle;
}

CallHandle OnlineService::queueCall(int kind, std::function<void(PendingCall&)> run)
{
    const CallHandle handle = openCall(kind);
    // On a stopped service openCall pushed nothing, so back() must not be touched.
    if (handle != 0)
        pending_.back().run = std::move(run);
    return handle;
}

void OnlineService::finishCall(CallHandle call, std::function<void(PendingCall&)> run)
{
    // A handle that is no longer pending, for example one dropped by stopRunning, is ignored.
    for (PendingCall& pending : pending_) {
        if (pending.handle == call) {
            pending.run = std::move(run);
            return;
        }
    }
}

void OnlineService::deliverRows(PendingCall& call, LeaderboardHandle board, std::vector<StoredEntry> rows,
                                bool ioFailure)
{
    LeaderboardScoresDownloaded result;
    result.board = board;
    if (ioFailure)
        rows.clear();
    // Each delivery gets a fresh entries handle, so a handle kept from an earlier result finds
    // nothing in downloads_.
    result.entries = nextEntries_++;
    result.entryCount = static_cast<int32_t>(rows.size());
    downloads_[result.entries] = std::move(rows);
    deliver(call, result, ioFailure);
    // Rows live only while their result is delivered.
    downloads_.erase(result.entries);
}

bool OnlineService::attachResult(CallResultBase* slot, CallHandle call, int kind)
{
    if (!running_ || call == 0)
        return false;
    for (PendingCall& pending : pending_) {
        if (pending.handle != call)
            continue;
        if (pending.kind != kind)
            return false;
        // A second slot attaching to the same call takes it over, and the first slot is told that
        // it no longer waits.
        if (pending.listener && pending.listener != slot) {
            pending.listener->service_ = nullptr;
            pending.listener->handle_ = 0;
        }
        pending.listener = slot;
        slot->service_ = this;
        slot->handle_ = call;
        return true;
    }
    return false;
}

void OnlineService::detachResult(CallResultBase* slot)
{
    for (PendingCall& pending : pending_) {
        if (pending.listener == slot)
            pending.listener = nullptr;
    }
}

void OnlineService::addOverlayListener(OverlayCallback* listener)
{
    listener->service_ = this;
    overlayListeners_.push_back(listener);
}

void OnlineService::removeOverlayListener(OverlayCallback* listener)
{
    // Removes every copy of the pointer.
    overlayListeners_.erase(std::remove(overlayListeners_.begin(), overlayListeners_.end(), listener),
                            overlayListeners_.end());
}

void OnlineService::postOverlayActivated(bool active)
{
    // Nothing pumps a stopped service; queuing would only grow.
    if (!running_)
        return;
    GameOverlayActivated event;
    event.active = active ? 1 : 0;
    overlayQueue_.push_back(event);
}

bool OnlineService::getDownloadedLeaderboardEntry(EntriesHandle entries, int index, LeaderboardEntry& entry,
                                                  int32_t* details, int maxDetails) const
{
    const auto found = downloads_.find(entries);
    // Fails for an entries handle whose delivery has ended, and for an index outside 0 to rows-1.
    if (found == downloads_.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return false;
    const StoredEntry& stored = found->second[static_cast<size_t>(index)];
    entry = stored.entry;
    if (details && maxDetails > 0) {
        // Copies the smaller of the stored count and maxDetails; for example, 5 stored details
        // with maxDetails 3 copy 3.
        const size_t copy = std::min(stored.details.size(), static_cast<size_t>(maxDetails));
        std::copy(stored.details.begin(), stored.details.begin() + static_cast<std::ptrdiff_t>(copy), details);
    }
    return true;
}

// ---- which service ----

std::string chosenLeaderboardServer(const std::string& settingsFolder)
{
    // A non-empty environment value wins over settings.json; an empty one falls through to the
    // file.
    if (const char* env = std::getenv(OnlineService::SERVER_ENV); env && env[0])
        return env;
    // The settings file is read fully later by the session; here only its server matters, and a
    // file that doesn't parse is reported there.
    std::ifstream file(std::filesystem::path(settingsFolder) / "settings.json");
    if (!file)
        return {};
    // With exceptions off, a file that doesn't parse gives a discarded value, which is not an
    // object, so the result is empty.
    const nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (!document.is_object())
        return {};
    const auto found = document.find(OnlineService::SERVER_SETTING);
    // A server value that is present but not a string is treated as no server.
    if (found == document.end() || !found->is_string())
        return {};
    return found->get<std::string>();
}

std::unique_ptr<OnlineService> makeOnlineService(const std::string& saveFolder, const std::string& settingsFolder)
{
    const std::string server = chosenLeaderboardServer(settingsFolder);
    // An empty name, whether unset, unreadable or a missing file, selects the local service.
    if (server.empty())
        return std::make_unique<LocalOnlineService>(saveFolder);
    return std::make_unique<ServerOnlineService>(saveFolder, server);
}
