// The program's own accessible objects and the libraries they need.
#include "platform/win32/win32accessible.h"

#include "platform/win32/win32internal.h"

#include <oleacc.h>
#include <utility>

namespace platform::win32 {

using detail::systemFunction;

namespace {

// The UI Automation notification's kind and processing: "other", and every one spoken in
// turn (a judgement does not cut the number before it short).
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingImportantAll = 0;
// Sent as the activity id with each notification that raiseNotification raises, so they share one
// id whatever their text says.
const wchar_t kActivity[] = L"LumenMemoryGame.board";

// These objects have no children, so the only child id they answer for themselves is CHILDID_SELF
// in a VT_I4; a VT_EMPTY variant or child 1 is refused.
bool isSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// What an object whose card has gone answers: nothing, and that it is no longer connected.
template <typename... Out> HRESULT disconnected(Out*... out) {
    ((out != nullptr ? void(*out = Out{}) : void()), ...);
    // By now each non-null out value is cleared: strings and interface pointers are null, numbers
    // 0 and a VARIANT is VT_EMPTY, so the caller finds nothing to free. Called with no arguments,
    // as from accSelect, the fold is empty and only the code is returned.
    return CO_E_OBJNOTCONNECTED;
}

// COM interfaces have no virtual destructor by design: the object deletes itself in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AccessibleObject final : public IAccessible {
public:
    // Takes over the caller's reference to `standard` without an AddRef; the destructor gives it
    // back.
    AccessibleObject(IAccessible* standard, wchar_t*(WINAPI* alloc)(const wchar_t*),
                     AccessibleText text)
        : standard_(standard), alloc_(alloc), text_(std::move(text)) {}
    // A copy would release standard_ a second time.
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three, and asking for IUnknown gives the same address each time, as COM's identity rule
        // requires.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            // The pointer handed out carries a reference of its own, which the caller must
            // release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because references_ no longer exists once the object
        // has deleted itself.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch: not offered; screen readers call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: what the program knows itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // The connection is tested before the arguments, here and in the other IAccessible
        // methods, so a disconnected object reports CO_E_OBJNOTCONNECTED even for a null out
        // pointer or a wrong child id.
        if (gone()) {
            return disconnected(name);
        }
        return textOf(child, text_.name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (gone()) {
            return disconnected(description);
        }
        // Calling an empty std::function would throw. A reader that returns no text takes its
        // place, so textOf still checks the arguments and then answers S_FALSE.
        if (!text_.description) {
            return textOf(
                child, [] { return std::wstring(); }, description);
        }
        return textOf(child, text_.description, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (gone()) {
            return disconnected(role);
        }
        if (role == nullptr) {
            return E_POINTER;
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        role->lVal = text_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (gone()) {
            return disconnected(count);
        }
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        // Zero children has to agree with isSelf and get_accChild, which accept no child id
        // either.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        if (child != nullptr) {
            *child = nullptr;
        }
        return gone() ? CO_E_OBJNOTCONNECTED : E_INVALIDARG;
    }

    // The rest is the window's, as the system's object gives it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (gone()) {
            return disconnected(parent);
        }
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (gone()) {
            return disconnected(value);
        }
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (gone()) {
            return disconnected(state);
        }
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        if (gone()) {
            return disconnected(help);
        }
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (gone()) {
            return disconnected(file, topic);
        }
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        if (gone()) {
            return disconnected(shortcut);
        }
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (gone()) {
            return disconnected(focus);
        }
        return standard_->get_accFocus(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (gone()) {
            return disconnected(selection);
        }
        return standard_->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (gone()) {
            return disconnected(action);
        }
        // An empty name leaves the name to the standard object. An announcement is such a case: it
        // sets neither defaultAction nor act.
        if (text_.defaultAction.empty()) {
            return standard_->get_accDefaultAction(child, action);
        }
        // While the action is not offered the reader gives an empty string, which textOf turns
        // into S_FALSE and a null name. Capturing `this` is fine because textOf runs the reader
        // before it returns and does not keep it.
        return textOf(
            child, [this] { return offersAction() ? text_.defaultAction : std::wstring(); },
            action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        if (gone()) {
            return disconnected();
        }
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (gone()) {
            return disconnected(left, top, width, height);
        }
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (gone()) {
            return disconnected(end);
        }
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (gone()) {
            return disconnected(child);
        }
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (gone()) {
            return disconnected();
        }
        // Without an action of its own the object forwards the call before looking at the child
        // id, which is then the standard object's to judge.
        if (!text_.act) {
            return standard_->accDoDefaultAction(child);
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        // Asked again here, not remembered from get_accDefaultAction: a card may have left the
        // board between a reader's hearing "Press" and its pressing.
        if (!offersAction()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        // For a card this only posts a message, so S_OK means that the press is queued, not that
        // it has been handled.
        return text_.act();
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override {
        return gone() ? CO_E_OBJNOTCONNECTED : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override {
        return gone() ? CO_E_OBJNOTCONNECTED : E_NOTIMPL;
    }

private:
    // Private, so that the object can be neither deleted from outside nor put on the stack:
    // Release is the one way out.
    ~AccessibleObject() { standard_->Release(); }

    bool gone() const { return text_.connected && !text_.connected(); }
    bool offersAction() const { return !text_.acts || text_.acts(); }

    // Checks run before `read`, and the text is read afresh on each call, so a changed caption
    // shows at once. With a caption of "7" the result is S_OK and a new string; child 1 gives
    // E_INVALIDARG, and an empty text S_FALSE, both with a null string.
    HRESULT textOf(const VARIANT& child, const std::function<std::wstring()>& read, BSTR* out) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        const std::wstring text = read();
        if (text.empty()) {
            return S_FALSE;
        }
        *out = alloc_(text.c_str());
        // The string now belongs to the caller, who frees it with SysFreeString; no copy is kept
        // here.
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at 1 for whoever called makeAccessible. Accessibility::answerWith drops that one
    // after answer(), and the object then lives on the references that others hold.
    LONG references_ = 1;
    IAccessible* standard_;
    wchar_t*(WINAPI* alloc_)(const wchar_t*);
    // Its functions live as long as the last outside reference, perhaps longer than the card or
    // the services, so they must not own or blindly use either; the card's capture weak pointers.
    AccessibleText text_;
};
#pragma GCC diagnostic pop

} // namespace

AccessibleLibraries::~AccessibleLibraries() {
    // CoUninitialize must match a successful CoInitializeEx on the same thread, so this object has
    // to be destroyed on the thread that first called ready(). comStarted_ is set only after
    // uninitialise_ was found, so the pointer is not null here.
    if (comStarted_) {
        uninitialise_();
    }
}

bool AccessibleLibraries::ready() {
    if (tried_) {
        return ready_;
    }
    // Set before anything can fail, so a failure is remembered too: later calls return false
    // without loading the libraries again.
    tried_ = true;
    // The three modules are not freed, here or in the destructor: accessible objects that outlive
    // this one still call SysAllocString through their own pointer.
    HMODULE com = LoadLibraryW(L"ole32.dll");
    HMODULE automation = LoadLibraryW(L"oleaut32.dll");
    HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    const auto initialise = systemFunction<HRESULT(WINAPI*)(LPVOID, DWORD)>(com, "CoInitializeEx");
    uninitialise_ = systemFunction<void(WINAPI*)()>(com, "CoUninitialize");
    createStd_ = systemFunction<HRESULT(WINAPI*)(HWND, LONG, REFIID, void**)>(
        oleacc, "CreateStdAccessibleObject");
    lresultFromObject_ =
        systemFunction<LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*)>(oleacc, "LresultFromObject");
    sysAllocString_ =
        systemFunction<wchar_t*(WINAPI*)(const wchar_t*)>(automation, "SysAllocString");
    sysFreeString_ = systemFunction<void(WINAPI*)(wchar_t*)>(automation, "SysFreeString");
    // All or nothing: past this test the other methods call these pointers without checking them
    // one by one.
    if (initialise == nullptr || uninitialise_ == nullptr || createStd_ == nullptr ||
        lresultFromObject_ == nullptr || sysAllocString_ == nullptr || sysFreeString_ == nullptr) {
        return false;
    }
    // S_FALSE: COM ran on this thread already, and still needs its matching uninitialise.
    comStarted_ = SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED));
    // Does not depend on what CoInitializeEx returned. If COM already runs on this thread in
    // another mode it gives RPC_E_CHANGED_MODE: comStarted_ stays false, nothing is uninitialised
    // later, and the functions are used all the same.
    ready_ = true;
    return true;
}

// The caller owns the reference returned; makeAccessible passes it on to the object it builds.
IAccessible* AccessibleLibraries::standardObject(HWND hwnd, LONG objectId) {
    if (!ready()) {
        return nullptr;
    }
    void* standard = nullptr;
    if (FAILED(createStd_(hwnd, objectId, IID_IAccessible, &standard))) {
        return nullptr;
    }
    return static_cast<IAccessible*>(standard);
}

LRESULT AccessibleLibraries::answer(WPARAM flags, IAccessible* object) {
    if (!ready() || object == nullptr) {
        return 0;
    }
    return lresultFromObject_(IID_IAccessible, flags, object);
}

bool AccessibleLibraries::raiseNotification(HWND window, const std::wstring& text) {
    // Tried once and apart from ready(): a system without these functions still gets its
    // accessible objects and MSAA alerts.
    if (!uiaTried_) {
        uiaTried_ = true;
        HMODULE uia = LoadLibraryW(L"uiautomationcore.dll");
        hostProvider_ =
            systemFunction<HRESULT(WINAPI*)(HWND, void**)>(uia, "UiaHostProviderFromHwnd");
        raise_ = systemFunction<HRESULT(WINAPI*)(void*, int, int, wchar_t*, wchar_t*)>(
            uia, "UiaRaiseNotificationEvent");
    }
    // ready() comes last, so the other libraries are loaded for a notification only where the
    // system can raise one. It must have succeeded before sysAllocString_ is called below.
    if (hostProvider_ == nullptr || raise_ == nullptr || !ready()) {
        return false;
    }
    void* provider = nullptr;
    if (FAILED(hostProvider_(window, &provider)) || provider == nullptr) {
        return false;
    }
    // The notification takes BSTRs but does not take them over, so both are freed after the call,
    // whether it succeeded or not.
    wchar_t* said = sysAllocString_(text.c_str());
    wchar_t* activity = sysAllocString_(kActivity);
    const HRESULT raised = raise_(provider, kNotificationKindOther,
                                  kNotificationProcessingImportantAll, said, activity);
    sysFreeString_(said);
    sysFreeString_(activity);
    // UiaHostProviderFromHwnd handed over a reference with the provider; it is dropped once the
    // event has been raised.
    static_cast<IUnknown*>(provider)->Release();
    return SUCCEEDED(raised);
}

IAccessible* makeAccessible(AccessibleLibraries& libraries, HWND hwnd, LONG objectId,
                            AccessibleText text) {
    IAccessible* standard = libraries.standardObject(hwnd, objectId);
    if (standard == nullptr) {
        return nullptr;
    }
    wchar_t*(WINAPI * alloc)(const wchar_t*) = nullptr;
    // The allocator outlives nothing: it is oleaut32's, which stays loaded.
    HMODULE automation = GetModuleHandleW(L"oleaut32.dll");
    alloc = systemFunction<wchar_t*(WINAPI*)(const wchar_t*)>(automation, "SysAllocString");
    if (alloc == nullptr) {
        // No object has been built yet to own the standard one, so its reference is given back by
        // hand.
        standard->Release();
        return nullptr;
    }
    // From here the new object owns `standard`, and the caller owns the new object's single
    // reference.
    return new AccessibleObject(standard, alloc, std::move(text));
}

} // namespace platform::win32
