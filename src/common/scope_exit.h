#pragma once
// Runs a callable when the scope it guards ends, however it ends: a return,
// an early return, an exception. The callable runs from a destructor, so it
// must not throw while the scope unwinds; a clean-up that can throw catches
// its own exceptions.
#include <type_traits>
#include <utility>

namespace tempesta {

template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F fn) noexcept(std::is_nothrow_move_constructible_v<F>) : fn_(std::move(fn)) {}
    ~ScopeExit()
    {
        if (armed_)
            fn_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit(ScopeExit&&) = delete;
    ScopeExit& operator=(ScopeExit&&) = delete;

    // The scope ends without it: the caller did the work itself, or there is
    // nothing left to undo.
    void dismiss() noexcept { armed_ = false; }
    bool armed() const noexcept { return armed_; }

private:
    F fn_;
    bool armed_ = true;
};

template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace tempesta
