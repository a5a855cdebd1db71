// Owners for COM on Windows builds only: the thread's part in COM while an object needs it, and
// one reference to an interface, released exactly once.
#pragma once

#include <objbase.h>

#include <utility>

namespace popuran {

// COM for the current thread for as long as this lives. A thread that is already in COM in
// the other threading model (RPC_E_CHANGED_MODE) can use the objects this program makes just as
// well (the imaging objects work in either); then this adds nothing and ends nothing. Every
// other success, the "already in" S_FALSE included, is balanced by one CoUninitialize.
class TComApartment {
 public:
  TComApartment()
      : FResult(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~TComApartment() {
    if (SUCCEEDED(FResult)) ::CoUninitialize();
  }
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

  bool Usable() const { return SUCCEEDED(FResult) || FResult == RPC_E_CHANGED_MODE; }
  HRESULT Result() const { return FResult; }

 private:
  HRESULT FResult;
};

// One reference to a COM interface, released when the owner goes.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TComPtr& operator=(TComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      FObject = std::exchange(other.FObject, nullptr);
    }
    return *this;
  }

  T* Get() const { return FObject; }
  T* operator->() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

  // Where a function that hands out a new reference puts it; whatever was held is released.
  T** Receive() {
    Reset();
    return &FObject;
  }
  // The same for the functions that take the interface's id and a void**.
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  void Reset() {
    if (FObject != nullptr) std::exchange(FObject, nullptr)->Release();
  }

 private:
  T* FObject = nullptr;
};

}  // namespace popuran
