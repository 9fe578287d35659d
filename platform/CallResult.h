#pragma once
// CallResult<R>: the per-call result slot of an asynchronous online call. Registering a slot for a
// call handle replaces whatever it waited for; destruction unregisters it, so a result never
// reaches a destroyed owner.
#include "platform/OnlineTypes.h"

#include <functional>
#include <utility>

class OnlineService;

class CallResultBase {
public:
    CallResultBase() = default;
    CallResultBase(const CallResultBase&) = delete;
    CallResultBase& operator=(const CallResultBase&) = delete;

    bool isActive() const { return handle_ != 0; }
    CallHandle handle() const { return handle_; }
    // Stops waiting; the call itself still runs in the service.
    void cancel();

protected:
    ~CallResultBase() { cancel(); }
    bool attach(OnlineService* service, CallHandle call, int kind);

private:
    friend class OnlineService;
    virtual void deliver(const void* result, bool ioFailure) = 0;
    OnlineService* service_ = nullptr;
    CallHandle handle_ = 0;
};

template <typename Result>
class CallResult final : public CallResultBase {
public:
    using Handler = std::function<void(const Result& result, bool ioFailure)>;

    CallResult() = default;
    ~CallResult() { cancel(); }

    // Waits for `call` on `service`; the handler runs inside OnlineService::runCallbacks. Returns
    // false (and waits for nothing) for a null service, a zero handle or a call of another kind.
    bool set(OnlineService* service, CallHandle call, Handler handler)
    {
        cancel();
        handler_ = std::move(handler);
        return attach(service, call, Result::CALLBACK_ID);
    }

private:
    void deliver(const void* result, bool ioFailure) override
    {
        // A copy: the handler may destroy or re-register this slot.
        Handler handler = handler_;
        if (handler)
            handler(*static_cast<const Result*>(result), ioFailure);
    }
    Handler handler_;
};
