// Reads the window tree of the running game from another process, as UI-automation tools do,
// and prints it as one JSON line each time it changes.
//
//   probe watch         prints the tree of the game's windows while they are there
//   probe close HWND    asks one window (hexadecimal handle) to close, as a user's tool can
//   probe listen        hooks the game's accessibility events (focus, name changes, alerts) as a
//                       screen reader does and prints each with the name, role and description
//                       that oleacc reads from the object it names
//   probe names         prints the name, role, description and state of every card's object
//   probe keep HWND     takes the object of one card and keeps it: prints what it reads, waits
//                       for a line on its input (after a deal, say), then prints what every
//                       call of the object kept answers, its default action included, and
//                       what a new object of the same window reads
//   probe flood         waits for the judgement pause (two cards show a number), posts 10,000
//                       clicks and key presses on six cards and then WM_CLOSE, and prints
//                       what it posted and whether the pause still held when it was done
//   probe hostile       posts to the game's window, its board and a card every message that
//                       carries a pointer (or a handle), with null and garbage in it, as a
//                       careless or hostile program may; sends the ones that Wine passes on
//                       as they are; prints what was posted and sent, and whether the game
//                       still answers
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <oleacc.h>
#include <string>
#include <vector>

namespace {

// The window class name by which the snapshot, names, listen and flood modes find the main window.
// FindWindowW gets a null title along with it, so a changed caption does not hide the game from
// the probe.
const wchar_t kGameClass[] = L"LumenMemoryGame";

// The game's main window, or null (said on stderr where `required`) when it has none.
HWND gameWindow(bool required = true) {
    HWND main = FindWindowW(kGameClass, nullptr);
    if (main == nullptr && required) {
        std::fprintf(stderr, "no game window\n");
    }
    return main;
}

// Converts in two calls: the first, given no buffer, returns the length in bytes, and the second
// fills a string of that length. The size is passed explicitly, so no closing null is counted or
// written.
std::string utf8(const std::wstring& text) {
    // WideCharToMultiByte fails when it is given a length of 0, so empty text never reaches it.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

// Escapes the UTF-8 bytes one at a time. Every byte of a character outside ASCII is 0x80 or more,
// so none can be mistaken for a quote, a backslash or a control character, and such text passes
// through whole.
std::string json(const std::wstring& text) {
    std::string out = "\"";
    for (const char c : utf8(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Writes the handle as quoted hexadecimal without a prefix, the form in which the keep and close
// modes take it back. A null handle gives "0".
std::string handle(HWND hwnd) {
    char text[24];
    std::snprintf(text, sizeof text, "\"%llx\"",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    return text;
}

std::wstring textOf(HWND hwnd) {
    // The zeroed buffer reads as empty text when the call fails. Text of more than 511 characters
    // is cut.
    wchar_t buffer[512] = {};
    // Reads the text that the window holds without sending it a message, so that a game
    // that is busy or paused does not hold the probe up.
    InternalGetWindowText(hwnd, buffer, 512);
    return buffer;
}

std::wstring classOf(HWND hwnd) {
    // Zeroed, so that a window that went between its enumeration and this call has an empty class
    // name.
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

// Gives one window as a JSON object. The structures start at zero, so a window that goes meanwhile
// yields zeros and empty texts, and the rest of the tree is still printed.
std::string describe(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    RECT client{};
    GetClientRect(hwnd, &client);
    // GetClientRect puts the top left corner at 0,0, so the corner is converted to screen
    // coordinates and the size is added to it. An origin of 108,131 with a client area of 400 by
    // 300 prints as [108,131,508,431].
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Texts of unknown length are joined as strings; only the numbers, whose length is bounded, go
    // through the fixed buffer below.
    std::string line = "{\"hwnd\":" + handle(hwnd) +
                       ",\"parent\":" + handle(GetAncestor(hwnd, GA_PARENT)) +
                       ",\"class\":" + json(classOf(hwnd)) + ",\"text\":" + json(textOf(hwnd));
    char numbers[320];
    std::snprintf(numbers, sizeof numbers,
                  ",\"rect\":[%ld,%ld,%ld,%ld],\"client\":[%ld,%ld,%ld,%ld],\"visible\":%s,"
                  "\"style\":%lu,\"exstyle\":%lu,\"id\":%lld}",
                  rect.left, rect.top, rect.right, rect.bottom, origin.x, origin.y,
                  origin.x + client.right, origin.y + client.bottom,
                  IsWindowVisible(hwnd) != 0 ? "true" : "false",
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)),
                  static_cast<long long>(GetWindowLongPtrW(hwnd, GWLP_ID)));
    return line + numbers;
}

// Carries both the process to look for and the windows found through the single LPARAM of
// EnumWindows.
struct Tree {
    DWORD process = 0;
    std::vector<HWND> tops;
};

// Keeps the top-level windows of one process, whatever their class, so a message box of the game
// is found too. Returning TRUE lets the enumeration go on.
BOOL CALLBACK collectTop(HWND hwnd, LPARAM data) {
    auto* tree = reinterpret_cast<Tree*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == tree->process) {
        tree->tops.push_back(hwnd);
    }
    return TRUE;
}

// EnumChildWindows visits descendants at every depth by itself, so this only has to append them.
BOOL CALLBACK collectChild(HWND hwnd, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
    return TRUE;
}

// The game's windows: its main window first, then its other windows that show, each followed
// by all of its descendants. Empty when the game has no window.
std::string snapshot(DWORD& thread) {
    HWND main = gameWindow(false);
    if (main == nullptr) {
        return {};
    }
    Tree tree;
    thread = GetWindowThreadProcessId(main, &tree.process);
    EnumWindows(collectTop, reinterpret_cast<LPARAM>(&tree));
    std::vector<HWND> windows{main};
    for (HWND top : tree.tops) {
        if (top != main && IsWindowVisible(top) != 0) {
            windows.push_back(top);
        }
    }
    std::string out = "[";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::vector<HWND> all{windows[i]};
        EnumChildWindows(windows[i], collectChild, reinterpret_cast<LPARAM>(&all));
        for (std::size_t j = 0; j < all.size(); ++j) {
            if (i != 0 || j != 0) {
                out += ',';
            }
            out += describe(all[j]);
        }
    }
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const HWND focus = GetGUIThreadInfo(thread, &gui) != 0 ? gui.hwndFocus : nullptr;
    return out + "],\"focus\":" + handle(focus);
}

// Milliseconds since it was made.
class Stopwatch {
public:
    // The steady clock is not moved when the system time is set. Fractions are cut off: 1.9 ms
    // reads as 1.
    long long operator()() const {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Takes a snapshot about every 10 ms and compares it as text with the last one printed, so any
// difference in a place, text, style or focus gives a line.
int watch() {
    const Stopwatch elapsed;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("{\"t\":0,\"screen\":[%d,%d],\"work\":[%ld,%ld,%ld,%ld],\"dpi\":%u}\n",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), work.left, work.top,
                work.right, work.bottom, GetDpiForSystem());
    // Standard output to a pipe is buffered in blocks, so each line is flushed for the reading
    // program to get it at once.
    std::fflush(stdout);
    // No snapshot can equal this word, so the first pass prints a line even when there is no game.
    std::string last = "none";
    bool seen = false;
    long long goneSince = 0;
    for (;;) {
        DWORD thread = 0;
        const std::string now = snapshot(thread);
        if (now != last) {
            // An absent game is printed as an empty array with focus "0", so each of these lines
            // has the same keys.
            std::printf("{\"t\":%lld,\"windows\":%s}\n", static_cast<long long>(elapsed()),
                        now.empty() ? "[],\"focus\":\"0\"" : now.c_str());
            std::fflush(stdout);
            last = now;
        }
        // A goneSince of 0 means that the game is there or has not come yet. A window that returns
        // within the two seconds sets it back to 0, and the watch goes on.
        if (!now.empty()) {
            seen = true;
            goneSince = 0;
        } else if (seen && goneSince == 0) {
            goneSince = elapsed();
        }
        // Ends a while after the game has gone, or when it never came.
        if ((goneSince != 0 && elapsed() - goneSince > 2000) || (!seen && elapsed() > 60000)) {
            return 0;
        }
        // A change that is undone between two passes is not seen.
        Sleep(10);
    }
}

// --- accessibility, read as a screen reader reads it ------------------------------------------

struct Read {
    // Tells a window without an object from one whose object has an empty name.
    bool found = false;
    std::wstring name, description;
    long role = 0;
    long state = 0;
};

// Takes over the string: copies it and frees it, so the caller must not use it again. Null gives
// empty text, and SysFreeString accepts it.
std::wstring bstrText(BSTR text) {
    std::wstring out = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return out;
}

// Reads each property on its own: one that fails stays empty or 0 and the others are still read.
// The object stays the caller's to release.
Read readObject(IAccessible* object, VARIANT child) {
    Read read;
    read.found = true;
    BSTR text = nullptr;
    // S_FALSE is a success code too and means that there is no such text, so the test is for S_OK
    // and not for SUCCEEDED.
    if (object->get_accName(child, &text) == S_OK) {
        read.name = bstrText(text);
    }
    // The string above has been freed; the pointer is cleared so that it cannot be taken for a new
    // one.
    text = nullptr;
    if (object->get_accDescription(child, &text) == S_OK) {
        read.description = bstrText(text);
    }
    VARIANT value{};
    // A role may also come as a string, so the number is read only when the type says that it is
    // one.
    if (SUCCEEDED(object->get_accRole(child, &value)) && value.vt == VT_I4) {
        read.role = value.lVal;
    }
    // Frees what the role may have held and empties the variant before the next call fills it.
    VariantClear(&value);
    if (SUCCEEDED(object->get_accState(child, &value)) && value.vt == VT_I4) {
        read.state = value.lVal;
    }
    VariantClear(&value);
    return read;
}

// Starts with a comma and has no braces: it continues an object that the caller has opened with
// another key and has still to close.
std::string readJson(const Read& read) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, ",\"role\":%ld,\"state\":%ld", read.role, read.state);
    return std::string(",\"found\":") + (read.found ? "true" : "false") +
           ",\"name\":" + json(read.name) + ",\"description\":" + json(read.description) + numbers;
}

// Keeps the windows of the card class whose control id is above 1000: an id of 1001 is taken and
// 1000 is not.
BOOL CALLBACK collectCards(HWND hwnd, LPARAM data) {
    if (classOf(hwnd) == L"LumenCard" && GetWindowLongPtrW(hwnd, GWLP_ID) > 1000) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
    }
    return TRUE;
}

int names() {
    HWND main = gameWindow();
    if (main == nullptr) {
        return 1;
    }
    std::vector<HWND> cards;
    EnumChildWindows(main, collectCards, reinterpret_cast<LPARAM>(&cards));
    std::string out = "[";
    for (HWND card : cards) {
        IAccessible* object = nullptr;
        Read read;
        if (SUCCEEDED(AccessibleObjectFromWindow(card, static_cast<DWORD>(OBJID_CLIENT),
                                                 IID_IAccessible,
                                                 reinterpret_cast<void**>(&object)))) {
            VARIANT self{};
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            read = readObject(object, self);
            object->Release();
        }
        if (out.size() > 1) {
            out += ',';
        }
        char id[48];
        std::snprintf(id, sizeof id, "{\"id\":%lld,\"visible\":%s",
                      static_cast<long long>(GetWindowLongPtrW(card, GWLP_ID)),
                      IsWindowVisible(card) != 0 ? "true" : "false");
        out += id + readJson(read) + "}";
    }
    std::printf("%s]\n", out.c_str());
    return 0;
}

// An event as the callback receives it, copied for later. The window, object and child together
// are what AccessibleObjectFromEvent needs to find the object.
struct Heard {
    DWORD event;
    HWND hwnd;
    LONG object;
    LONG child;
    DWORD time;
};
// The hook's callback has no parameter for data of one's own, hence a global. Out-of-context
// events arrive on the thread that set the hook, so the queue needs no lock.
std::deque<Heard> g_heard;

// Only stores the event. Asking for the object here could let further events in before the first
// is done with; the queue keeps them in order.
void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                    DWORD time) {
    g_heard.push_back({event, hwnd, object, child, time});
}

const char* eventName(DWORD event) {
    switch (event) {
    case EVENT_OBJECT_FOCUS:
        return "focus";
    case EVENT_OBJECT_NAMECHANGE:
        return "name";
    case EVENT_SYSTEM_ALERT:
        return "alert";
    default:
        return "other";
    }
}

int listen() {
    const Stopwatch elapsed;
    HWND main = nullptr;
    while ((main = gameWindow(false)) == nullptr) {
        if (elapsed() > 60000) {
            return 1;
        }
        Sleep(10);
    }
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    HWINEVENTHOOK hooks[] = {SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, heard,
                                             process, 0, WINEVENT_OUTOFCONTEXT),
                             SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, heard,
                                             process, 0, WINEVENT_OUTOFCONTEXT),
                             SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE,
                                             nullptr, heard, process, 0, WINEVENT_OUTOFCONTEXT)};
    for (HWINEVENTHOOK hook : hooks) {
        if (hook == nullptr) {
            std::fprintf(stderr, "the events cannot be hooked\n");
            return 1;
        }
    }
    std::printf("{\"t\":%lld,\"listening\":true}\n", elapsed());
    std::fflush(stdout);
    SetTimer(nullptr, 0, 100, nullptr);
    long long goneSince = 0;
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
        while (!g_heard.empty()) {
            const Heard one = g_heard.front();
            g_heard.pop_front();
            // What a screen reader does on each event: ask for the object that it names.
            IAccessible* object = nullptr;
            VARIANT child{};
            Read read;
            if (SUCCEEDED(AccessibleObjectFromEvent(one.hwnd, static_cast<DWORD>(one.object),
                                                    static_cast<DWORD>(one.child), &object,
                                                    &child)) &&
                object != nullptr) {
                read = readObject(object, child);
                object->Release();
            }
            char head[200];
            std::snprintf(head, sizeof head,
                          "{\"t\":%lld,\"event\":\"%s\",\"time\":%lu,\"hwnd\":%s,\"object\":%ld,"
                          "\"id\":%lld,\"class\":",
                          elapsed(), eventName(one.event), static_cast<unsigned long>(one.time),
                          handle(one.hwnd).c_str(), static_cast<long>(one.object),
                          static_cast<long long>(GetWindowLongPtrW(one.hwnd, GWLP_ID)));
            std::printf("%s%s%s}\n", head, json(classOf(one.hwnd)).c_str(), readJson(read).c_str());
            std::fflush(stdout);
        }
        if (IsWindow(main) == 0) {
            if (goneSince == 0) {
                goneSince = elapsed();
            } else if (elapsed() - goneSince > 1000) {
                break;
            }
        }
    }
    for (HWINEVENTHOOK hook : hooks) {
        UnhookWinEvent(hook);
    }
    return 0;
}

// --- an object kept across a deal, and a flood of input during the pause --------------------

std::string hresult(HRESULT result) {
    // Eight hexadecimal digits, two quotes and the null take 11 characters. E_FAIL prints as
    // "80004005".
    char text[16];
    std::snprintf(text, sizeof text, "\"%08lx\"", static_cast<unsigned long>(result));
    return text;
}

VARIANT selfChild() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// Every call of a card's object, each with its result; the texts read when there are any.
std::string callAll(IAccessible* object) {
    // Each call is made whatever the earlier ones returned. The default action comes last because
    // it can change what the others would read.
    const VARIANT self = selfChild();
    std::string out = "{";
    // Adds one call under its name; the text is printed only for the calls that pass one.
    const auto add = [&](const char* call, HRESULT result, const std::wstring* text = nullptr) {
        if (out.size() > 1) {
            out += ',';
        }
        out += std::string("\"") + call + "\":{\"hr\":" + hresult(result);
        if (text != nullptr) {
            out += ",\"text\":" + json(*text);
        }
        out += "}";
    };
    BSTR text = nullptr;
    HRESULT result = object->get_accName(self, &text);
    // After a failed call the pointer is still null, which gives an empty text beside the error
    // code.
    std::wstring read = bstrText(text);
    add("name", result, &read);
    text = nullptr;
    result = object->get_accDescription(self, &text);
    read = bstrText(text);
    add("description", result, &read);
    text = nullptr;
    result = object->get_accDefaultAction(self, &text);
    read = bstrText(text);
    add("defaultAction", result, &read);
    VARIANT value{};
    result = object->get_accRole(self, &value);
    VariantClear(&value);
    add("role", result);
    result = object->get_accState(self, &value);
    VariantClear(&value);
    add("state", result);
    long left = 0, top = 0, width = 0, height = 0;
    add("location", object->accLocation(&left, &top, &width, &height, self));
    IDispatch* parent = nullptr;
    result = object->get_accParent(&parent);
    // The parent comes with a reference of its own, which has to be given back.
    if (parent != nullptr) {
        parent->Release();
    }
    add("parent", result);
    result = object->accNavigate(NAVDIR_NEXT, self, &value);
    // The neighbour may come as an object inside the variant; clearing the variant releases it.
    VariantClear(&value);
    add("navigate", result);
    add("doDefaultAction", object->accDoDefaultAction(self));
    return out + "}";
}

// Returns null when the window gives no object; otherwise the caller must release it.
IAccessible* objectOf(HWND hwnd) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object)))) {
        return nullptr;
    }
    return object;
}

// Works in two halves with a line of input between them, so that the caller can change the game
// while the object is held.
int keep(HWND card) {
    IAccessible* kept = objectOf(card);
    if (kept == nullptr) {
        std::fprintf(stderr, "the card has no object\n");
        return 1;
    }
    const Read before = readObject(kept, selfChild());
    BSTR text = nullptr;
    std::wstring action;
    if (kept->get_accDefaultAction(selfChild(), &text) == S_OK) {
        action = bstrText(text);
    }
    std::printf("{\"kept\":true%s,\"defaultAction\":%s}\n", readJson(before).c_str(),
                json(action).c_str());
    std::fflush(stdout);
    char line[64];
    // The end of the input means that nobody will make the change, so the object is given back and
    // the run fails.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        kept->Release();
        return 1;
    }
    const std::string calls = callAll(kept);
    kept->Release();
    // Asks the same window again: the kept object shows what the old card answers, and this one
    // what the window stands for now.
    IAccessible* fresh = objectOf(card);
    Read now;
    if (fresh != nullptr) {
        now = readObject(fresh, selfChild());
        fresh->Release();
    }
    std::printf("{\"calls\":%s,\"fresh\":{\"id\":%lld%s}}\n", calls.c_str(),
                static_cast<long long>(GetWindowLongPtrW(card, GWLP_ID)), readJson(now).c_str());
    std::fflush(stdout);
    return 0;
}

// The cards that show, by id, and how many of them show a number.
std::vector<HWND> shownCards(HWND main, int& turned) {
    std::vector<HWND> cards;
    EnumChildWindows(main, collectCards, reinterpret_cast<LPARAM>(&cards));
    std::vector<HWND> shown;
    // flood passes the same variable on each pass, so the count has to start again here.
    turned = 0;
    for (HWND card : cards) {
        if (IsWindowVisible(card) != 0) {
            shown.push_back(card);
            turned += textOf(card).empty() ? 0 : 1;
        }
    }
    return shown;
}

int flood() {
    const Stopwatch elapsed;
    HWND main = nullptr;
    std::vector<HWND> shown;
    int turned = 0;
    bool ready = false;
    // The pause: two cards show their numbers (read without a message, which the paused game
    // would not answer).
    for (;;) {
        main = gameWindow(false);
        if (main != nullptr && !ready) {
            // Starting under Wine takes its time: the test picks once this is read.
            std::printf("{\"ready\":true}\n");
            std::fflush(stdout);
            ready = true;
        }
        if (main != nullptr) {
            shown = shownCards(main, turned);
            if (turned == 2 && shown.size() >= 6) {
                break;
            }
        }
        if (elapsed() > 60000) {
            std::fprintf(stderr, "no pause came\n");
            return 1;
        }
        Sleep(1);
    }
    const long long seen = elapsed();
    // The test makes no further pick once this is read.
    std::printf("{\"pause\":true}\n");
    std::fflush(stdout);
    std::vector<HWND> pair;
    for (HWND card : shown) {
        if (!textOf(card).empty()) {
            pair.push_back(card);
        }
    }
    constexpr int kMessages = 10000;
    const UINT scan = MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC);
    int posted = 0;
    for (int i = 0; i < kMessages; ++i) {
        HWND card = shown[static_cast<std::size_t>(i / 4 % 6)];
        switch (i % 4) {
        case 0:
            posted += PostMessageW(card, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)) != 0;
            break;
        case 1:
            posted += PostMessageW(card, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)) != 0;
            break;
        case 2:
            posted +=
                PostMessageW(card, WM_KEYDOWN, VK_SPACE, static_cast<LPARAM>(1U | scan << 16)) != 0;
            break;
        default:
            posted += PostMessageW(card, WM_KEYUP, VK_SPACE,
                                   static_cast<LPARAM>(1U | scan << 16 | 3U << 30)) != 0;
            break;
        }
    }
    const bool closed = PostMessageW(main, WM_CLOSE, 0, 0) != 0;
    const long long done = elapsed();
    // Still the same pause: both cards of the pair still show their numbers.
    const bool inPause = !textOf(pair[0]).empty() && !textOf(pair[1]).empty();
    std::printf("{\"posted\":%d,\"close\":%s,\"postingMs\":%lld,\"inPause\":%s}\n", posted,
                closed ? "true" : "false", done - seen, inPause ? "true" : "false");
    std::fflush(stdout);
    return 0;
}

// Messages whose lParam (or wParam) another program may fill with anything: those that carry a
// pointer to a structure or a text, and those that carry a handle or a callback.
struct Hostile {
    UINT message;
    const char* name;
};
constexpr Hostile kHostile[] = {
    {WM_DPICHANGED, "WM_DPICHANGED"},
    {WM_DRAWITEM, "WM_DRAWITEM"},
    {WM_MEASUREITEM, "WM_MEASUREITEM"},
    {WM_DELETEITEM, "WM_DELETEITEM"},
    {WM_COMPAREITEM, "WM_COMPAREITEM"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NOTIFY, "WM_NOTIFY"},
    {WM_SETTINGCHANGE, "WM_SETTINGCHANGE"},
    {WM_STYLECHANGING, "WM_STYLECHANGING"},
    {WM_STYLECHANGED, "WM_STYLECHANGED"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_CREATE, "WM_CREATE"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"},
    {WM_COPYDATA, "WM_COPYDATA"},
    {WM_HELP, "WM_HELP"},
    {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
    {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_TIMER, "WM_TIMER"},
    {WM_GETOBJECT, "WM_GETOBJECT"},
    {WM_SETFONT, "WM_SETFONT"},
};

BOOL CALLBACK firstCard(HWND hwnd, LPARAM data) {
    if (classOf(hwnd) == L"LumenCard" && IsWindowVisible(hwnd) != 0) {
        *reinterpret_cast<HWND*>(data) = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK board(HWND hwnd, LPARAM data) {
    if (classOf(hwnd) == L"LumenPictureBox") {
        *reinterpret_cast<HWND*>(data) = hwnd;
        return FALSE;
    }
    return TRUE;
}

int hostile() {
    HWND main = gameWindow();
    if (main == nullptr) {
        return 1;
    }
    HWND picture = nullptr;
    EnumChildWindows(main, board, reinterpret_cast<LPARAM>(&picture));
    HWND card = nullptr;
    EnumChildWindows(main, firstCard, reinterpret_cast<LPARAM>(&card));
    const HWND targets[] = {main, picture, card};
    // Null, a low address, an address no program maps, one of this process (meaningless in the
    // game's), and all bits set.
    static RECT mine{0, 0, 100, 100};
    const LPARAM garbage[] = {0, 0x10, static_cast<LPARAM>(0x00007ff0deadbeefLL),
                              reinterpret_cast<LPARAM>(&mine), ~LPARAM{0}};
    const WPARAM wordsOf[] = {0, MAKEWPARAM(0, 0), MAKEWPARAM(96, 96), MAKEWPARAM(192, 192),
                              ~WPARAM{0}};
    int posted = 0, refused = 0, sent = 0, tried = 0;
    std::string postedNames;
    for (HWND target : targets) {
        if (target == nullptr) {
            continue;
        }
        for (const Hostile& h : kHostile) {
            bool any = false;
            for (const LPARAM lParam : garbage) {
                for (const WPARAM wParam : wordsOf) {
                    ++tried;
                    if (PostMessageW(target, h.message, wParam, lParam) != 0) {
                        ++posted;
                        any = true;
                    } else {
                        ++refused;
                    }
                }
            }
            if (any && postedNames.find(h.name) == std::string::npos) {
                postedNames += std::string(postedNames.empty() ? "\"" : ",\"") + h.name + "\"";
            }
        }
    }
    // The messages that Wine passes from one process to another as they are (it copies the
    // structures of the others, and would read the garbage here): sent, too, with null and
    // garbage.
    const UINT passedOn[] = {WM_DPICHANGED, WM_NOTIFY, WM_TIMER, WM_CTLCOLORSTATIC, WM_ERASEBKGND};
    for (HWND target : targets) {
        if (target == nullptr) {
            continue;
        }
        for (const UINT message : passedOn) {
            for (const LPARAM lParam : garbage) {
                for (const WPARAM wParam : wordsOf) {
                    DWORD_PTR result = 0;
                    sent += SendMessageTimeoutW(target, message, wParam, lParam,
                                                SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &result) != 0;
                }
            }
        }
    }
    // The messages whose structure Wine copies from this process to the game's: sent with
    // structures of garbage, and with the game's own card and a garbage window in them.
    alignas(16) static unsigned char junk[512];
    for (std::size_t i = 0; i < sizeof junk; ++i) {
        junk[i] = static_cast<unsigned char>(0xa5 ^ (i * 37));
    }
    DRAWITEMSTRUCT drawn{};
    std::memcpy(&drawn, junk, sizeof drawn);
    drawn.CtlType = ODT_BUTTON;
    DRAWITEMSTRUCT ours = drawn;
    if (card != nullptr) {
        ours.hwndItem = card;
        ours.CtlID = static_cast<UINT>(GetWindowLongPtrW(card, GWLP_ID));
    }
    wchar_t setting[] = L"ImmersiveColorSet";
    wchar_t buffer[64] = {};
    struct Copied {
        UINT message;
        WPARAM wParam;
        const void* data;
    };
    const Copied copied[] = {
        {WM_DRAWITEM, 0, &drawn},
        {WM_DRAWITEM, 0, &ours},
        {WM_MEASUREITEM, 0, junk},
        {WM_DELETEITEM, 0, junk},
        {WM_COMPAREITEM, 0, junk},
        {WM_GETMINMAXINFO, 0, junk},
        {WM_WINDOWPOSCHANGING, 0, junk},
        {WM_WINDOWPOSCHANGED, 0, junk},
        {WM_NCCALCSIZE, FALSE, junk},
        {WM_STYLECHANGING, static_cast<WPARAM>(GWL_STYLE), junk},
        {WM_STYLECHANGED, static_cast<WPARAM>(GWL_EXSTYLE), junk},
        {WM_SETTINGCHANGE, 0, setting},
        {WM_SETTINGCHANGE, SPI_SETWORKAREA, nullptr},
        {WM_GETTEXT, 64, buffer},
        {WM_HELP, 0, junk},
    };
    for (HWND target : targets) {
        if (target == nullptr) {
            continue;
        }
        for (const Copied& c : copied) {
            DWORD_PTR result = 0;
            sent +=
                SendMessageTimeoutW(target, c.message, c.wParam, reinterpret_cast<LPARAM>(c.data),
                                    SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &result) != 0;
        }
    }
    // Still there, and answering: a message sent after all that posted ones is handled.
    DWORD_PTR answer = 0;
    const bool answers = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                             10000, &answer) != 0;
    std::printf("{\"tried\":%d,\"posted\":%d,\"refused\":%d,\"sent\":%d,\"answers\":%s,"
                "\"targets\":%d,\"postedMessages\":[%s]}\n",
                tried, posted, refused, sent, answers ? "true" : "false",
                (main != nullptr) + (picture != nullptr) + (card != nullptr), postedNames.c_str());
    std::fflush(stdout);
    return answers ? 0 : 1;
}

// The system colours that the window's schemes read, as a high-contrast theme sets them:
// with no INDEX=RRGGBB, prints each as "INDEX=RRGGBB" on one line; with them, sets them (which
// sends WM_SYSCOLORCHANGE to every window), as Windows does when a theme is chosen.
int sysColours(int argc, wchar_t** argv) {
    constexpr int kIndices[] = {COLOR_WINDOW,
                                COLOR_WINDOWTEXT,
                                COLOR_BTNFACE,
                                COLOR_BTNTEXT,
                                COLOR_HIGHLIGHT,
                                COLOR_HIGHLIGHTTEXT,
                                COLOR_3DDKSHADOW,
                                COLOR_3DLIGHT,
                                COLOR_BTNSHADOW,
                                COLOR_BTNHIGHLIGHT,
                                COLOR_INACTIVECAPTIONTEXT};
    if (argc == 2) {
        for (const int index : kIndices) {
            const COLORREF colour = GetSysColor(index);
            std::printf("%d=%02X%02X%02X ", index, GetRValue(colour), GetGValue(colour),
                        GetBValue(colour));
        }
        std::printf("\n");
        return 0;
    }
    std::vector<int> indices;
    std::vector<COLORREF> colours;
    for (int i = 2; i < argc; ++i) {
        const std::wstring entry(argv[i]);
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) {
            return 64;
        }
        const auto rgb =
            static_cast<unsigned>(std::wcstoul(entry.c_str() + equals + 1, nullptr, 16));
        indices.push_back(std::stoi(entry.substr(0, equals)));
        colours.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    return SetSysColors(static_cast<int>(indices.size()), indices.data(), colours.data()) != 0 ? 0
                                                                                               : 1;
}

// Tells the game's window that a setting (WM_SETTINGCHANGE for SPI_SETHIGHCONTRAST) or the
// system's colours (WM_SYSCOLORCHANGE) changed, as Windows tells every window.
int tellChange(const std::wstring& what) {
    HWND game = gameWindow();
    if (game == nullptr) {
        return 1;
    }
    const bool setting = what == L"setting";
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(game, setting ? WM_SETTINGCHANGE : WM_SYSCOLORCHANGE,
                               setting ? SPI_SETHIGHCONTRAST : 0, 0, SMTO_ABORTIFHUNG, 10000,
                               &result) != 0
               ? 0
               : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"changed") {
        return tellChange(argv[2]);
    }
    if (argc >= 2 && std::wstring(argv[1]) == L"syscolors") {
        return sysColours(argc, argv);
    }
    if (argc == 2 && std::wstring(argv[1]) == L"watch") {
        return watch();
    }
    if (argc == 2 && (std::wstring(argv[1]) == L"listen" || std::wstring(argv[1]) == L"names")) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const int status = std::wstring(argv[1]) == L"listen" ? listen() : names();
        CoUninitialize();
        return status;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"keep") {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const auto value = static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 16));
        const int status = keep(reinterpret_cast<HWND>(value));
        CoUninitialize();
        return status;
    }
    if (argc == 2 && std::wstring(argv[1]) == L"flood") {
        return flood();
    }
    if (argc == 2 && std::wstring(argv[1]) == L"hostile") {
        return hostile();
    }
    if (argc == 3 && std::wstring(argv[1]) == L"close") {
        const auto value = static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 16));
        return PostMessageW(reinterpret_cast<HWND>(value), WM_CLOSE, 0, 0) != 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: probe watch | probe close HWND | probe listen | probe names | "
                         "probe keep HWND | probe flood | probe hostile | "
                         "probe syscolors [INDEX=RRGGBB...] | probe changed setting|colours\n");
    return 64;
}
