// Opens the plug-in's editor as a Windows DAW does: a Win32 window of the
// size the view asks for, a plug frame that follows the editor's own resize
// requests, IPlugView::attached with "HWND", the window's
// messages pumped while audio with a kick on the sidechain plays, so the
// meters move. It stays open for the given time, for a capture of the window
// from outside, then detaches the view and exits. Exits 1 when the view
// cannot be made, sized or attached.
// Usage: editor_window <.vst3 bundle> <milliseconds>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vst3Host.hpp"
#include "pluginterfaces/gui/iplugview.h"

namespace {

using namespace hollowtap::host;
using namespace Steinberg;

constexpr wchar_t kWindowClass[] = L"HollowtapEditorWindow";
constexpr wchar_t kWindowTitle[] = L"Hollowtap editor window";
constexpr double kSampleRate = 48000.0;
constexpr int32 kBlock = 480; // 10 ms

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcW(window, message, w, l);
}

HWND makeWindow(const ViewRect& size)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&windowClass);
    // The outer size that gives the view's size inside the frame.
    RECT outer{0, 0, size.getWidth(), size.getHeight()};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&outer, style, FALSE);
    HWND window =
        CreateWindowW(kWindowClass, kWindowTitle, style, 0, 0, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOW);
    return window;
}

// The host's side of the editor's resize requests: the window is made to fit
// and the view told its new size, as a DAW does.
class WindowFrame final : public IPlugFrame {
public:
    explicit WindowFrame(HWND window) : fWindow(window) {}

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override
    {
        if (view == nullptr || size == nullptr)
            return kInvalidArgument;
        RECT outer{0, 0, size->getWidth(), size->getHeight()};
        AdjustWindowRect(&outer, static_cast<DWORD>(GetWindowLongW(fWindow, GWL_STYLE)), FALSE);
        SetWindowPos(fWindow, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        ++resizes;
        return view->onSize(size);
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *object = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Lives on the stack for the whole session.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int resizes = 0;

private:
    HWND fWindow;
};

// One block of a bass on the track and a kick every 300 ms on the sidechain.
void fillBlock(std::vector<float> (&channels)[4], long long firstFrame)
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int32 i = 0; i < kBlock; ++i) {
        const double t = static_cast<double>(firstFrame + i) / kSampleRate;
        const double sinceKick = std::fmod(t, 0.3);
        const float bass = static_cast<float>(0.4 * std::sin(twoPi * 82.0 * t));
        const float kick =
            static_cast<float>(0.9 * std::exp(-sinceKick * 18.0) * std::sin(twoPi * 60.0 * sinceKick));
        channels[0][i] = channels[1][i] = bass;
        channels[2][i] = channels[3][i] = kick;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <.vst3 bundle> <milliseconds>\n", argv[0]);
        return 2;
    }
    const DWORD openFor = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    std::string error;
    auto module = PluginModule::load(argv[1], error);
    auto plugin = module ? PluginInstance::create(module, error) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    plugin->setSidechainActive(true);
    plugin->setupProcessing(kSampleRate, kBlock);
    plugin->start();

    IPtr<IPlugView> view = plugin->createView();
    if (!view || view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue) {
        std::fprintf(stderr, "the plug-in has no editor for HWND\n");
        return 1;
    }
    ViewRect size;
    if (view->getSize(&size) != kResultTrue || size.getWidth() <= 0 || size.getHeight() <= 0) {
        std::fprintf(stderr, "the editor gives no size\n");
        return 1;
    }
    HWND window = makeWindow(size);
    if (window == nullptr) {
        std::fprintf(stderr, "no Win32 window\n");
        return 1;
    }
    WindowFrame frame(window);
    view->setFrame(&frame);
    if (view->attached(window, kPlatformTypeHWND) != kResultTrue) {
        std::fprintf(stderr, "the editor cannot be attached to a Win32 window\n");
        return 1;
    }
    std::printf("editor attached at %d x %d\n", size.getWidth(), size.getHeight());
    std::fflush(stdout);

    // Audio in real time, as a host's audio thread would run it, and the
    // window's messages in between: DPF's timer redraws the editor.
    std::vector<float> in[4], out[2];
    for (auto& channel : in)
        channel.resize(kBlock);
    for (auto& channel : out)
        channel.resize(kBlock);
    const DWORD start = GetTickCount();
    long long frames = 0;
    while (GetTickCount() - start < openFor) {
        const long long due = static_cast<long long>((GetTickCount() - start) * (kSampleRate / 1000.0));
        while (frames < due) {
            fillBlock(in, frames);
            const float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            plugin->process(inputs, outputs, kBlock);
            frames += kBlock;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    view->removed();
    view->setFrame(nullptr);
    view = nullptr;
    DestroyWindow(window);
    plugin->stop();
    std::printf("editor closed after %lld frames of audio and %d resize requests\n", frames, frame.resizes);
    return 0;
}
