// Callbacks (broadcast events) and call results (answers to one asynchronous call).
// Both are delivered only inside SteamAPI_RunCallbacks, on the thread that calls it.
#pragma once
#include "steamworks/steam_types.h"

class CCallbackBase {
 public:
  virtual ~CCallbackBase() = default;
  virtual void Run(void* param) = 0;
  virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
  virtual int GetCallbackSizeBytes() = 0;
  int m_iCallback = 0;
};

// Registration may happen before SteamAPI_Init (objects built by static construction).
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

// A callback bound to a member function; registered explicitly by its owner.
template <class T, class P>
class CCallback : public CCallbackBase {
 public:
  typedef void (T::*Func)(P*);
  CCallback() { m_iCallback = P::k_iCallback; }
  CCallback(T* obj, Func func) : obj_(obj), func_(func) { m_iCallback = P::k_iCallback; }
  void Bind(T* obj, Func func) { obj_ = obj; func_ = func; }
  void Register() { if (!registered_) { SteamAPI_RegisterCallback(this, P::k_iCallback); registered_ = true; } }
  void Unregister() { if (registered_) { SteamAPI_UnregisterCallback(this); registered_ = false; } }
  bool IsRegistered() const { return registered_; }
  void Run(void* param) override { if (obj_ && func_) (obj_->*func_)(static_cast<P*>(param)); }
  void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
  int GetCallbackSizeBytes() override { return int(sizeof(P)); }

 private:
  T* obj_ = nullptr;
  Func func_ = nullptr;
  bool registered_ = false;
};

// The answer to one asynchronous call; runs once, then is idle again.
template <class T, class P>
class CCallResult : public CCallbackBase {
 public:
  typedef void (T::*Func)(P*, bool);
  CCallResult() { m_iCallback = P::k_iCallback; }
  ~CCallResult() override { Cancel(); }
  // A call still pending on this record is dropped first; a zero handle leaves it idle.
  void Set(SteamAPICall_t call, T* obj, Func func) {
    Cancel();
    call_ = call;
    obj_ = obj;
    func_ = func;
    if (call_ != k_uAPICallInvalid) SteamAPI_RegisterCallResult(this, call_);
  }
  bool IsActive() const { return call_ != k_uAPICallInvalid; }
  void Cancel() {
    if (call_ != k_uAPICallInvalid) {
      SteamAPI_UnregisterCallResult(this, call_);
      call_ = k_uAPICallInvalid;
    }
  }
  void Run(void* param) override { Run(param, false, call_); }
  void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
    if (call != call_) return;
    call_ = k_uAPICallInvalid;  // the client has already dropped its registration
    if (obj_ && func_) (obj_->*func_)(static_cast<P*>(param), ioFailure);
  }
  int GetCallbackSizeBytes() override { return int(sizeof(P)); }

 private:
  SteamAPICall_t call_ = k_uAPICallInvalid;
  T* obj_ = nullptr;
  Func func_ = nullptr;
};
