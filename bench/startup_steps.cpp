// The start-up steps of the program and of the bare window, from their
// probe logs, as figures.
#include "bench/startup_steps.h"

#include <cstdlib>

#include "bench/figures.h"

// The start-up steps of the program, from its probe log and the time the
// first image was seen; false when an expected call is missing. The main
// thread's steps follow each other; the loader's decode runs beside the
// first frame, and its region is often taken by that very frame, so the
// image's frame is told apart from the first only by the frame count.
bool AddProgramSteps(const std::vector<ProbeEvent>& e, double seenMs)
{
    int loaded = FindEvent(e, "loaded", 0);
    int videoIn = FindEvent(e, "SDL_InitSubSystem.enter", loaded);
    int videoOut = FindEvent(e, "SDL_InitSubSystem.exit", videoIn);
    int windowIn = FindEvent(e, "SDL_CreateWindow.enter", videoOut);
    int windowOut = FindEvent(e, "SDL_CreateWindow.exit", windowIn);
    int againIn = FindEvent(e, "SDL_CreateWindow.enter", windowOut);
    int againOut = FindEvent(e, "SDL_DestroyWindow.exit", againIn);
    int contextIn = FindEvent(e, "SDL_GL_CreateContext.enter", againOut);
    int contextOut = FindEvent(e, "SDL_GL_CreateContext.exit", contextIn);
    int shown = FindEvent(e, "SDL_ShowWindow.exit", contextOut);
    int cubeIn = FindEvent(e, "glTexImage2D.enter", shown);
    int cubeOut = FindEvent(e, "glTexImage2D.exit", cubeIn);
    int screenIn = FindEvent(e, "glTexImage2D.enter", cubeOut);
    int screenOut = FindEvent(e, "glTexSubImage2D.exit", screenIn);
    int loaderStart = FindEvent(e, "pthread_create", screenOut);
    int posted = FindEvent(e, "decode.posted", loaderStart);
    int regionIn = FindEvent(e, "glTexSubImage2D.enter", posted);
    int regionOut = FindEvent(e, "glTexSubImage2D.exit", regionIn);
    int firstSwapIn = FindEvent(e, "swap.enter", screenOut);
    int firstSwap = FindEvent(e, "swap.exit", firstSwapIn);
    int imageSwap = FindEvent(e, "swap.exit", regionOut);
    int needed[] = {loaded, videoOut, windowOut, againOut, contextOut, shown, cubeOut, screenOut,
                    loaderStart, posted, regionOut, firstSwapIn, firstSwap, imageSwap};
    for (int index : needed) {
        if (index < 0) {
            return false;
        }
    }
    auto at = [&e](int index) { return e[size_t(index)].ms; };
    auto span = [&e](int from, int to) { return e[size_t(to)].ms - e[size_t(from)].ms; };
    // The upload's detail is "WxH frame N": N frames were swapped before it.
    const std::string& upload = e[size_t(regionIn)].detail;
    size_t frameWord = upload.find("frame ");
    long framesBefore = frameWord == std::string::npos ? -1 : atol(upload.c_str() + frameWord + 6);
    AddFigure("step_loaded_ms", at(loaded));
    AddFigure("step_video_ms", span(videoIn, videoOut));
    AddFigure("step_first_window_ms", span(windowIn, windowOut));
    AddFigure("step_pixel_format_ms", span(windowOut, againIn));
    AddFigure("step_window_again_ms", span(againIn, againOut));
    AddFigure("step_context_ms", span(contextIn, contextOut));
    AddFigure("step_shown_at_ms", at(shown));
    AddFigure("step_bitmap_ms", span(shown, cubeIn));
    AddFigure("step_cube_upload_ms", span(cubeIn, cubeOut));
    AddFigure("step_screen_texture_ms", span(screenIn, screenOut));
    AddFigure("step_setup_done_at_ms", at(screenOut));
    AddFigure("step_first_draw_ms", span(screenOut, firstSwapIn));
    AddFigure("step_first_swap_ms", span(firstSwapIn, firstSwap));
    AddFigure("step_first_swapped_at_ms", at(firstSwap));
    AddFigure("step_decode_ms", span(loaderStart, posted));
    AddFigure("step_decode_wait_ms", span(posted, regionIn));
    AddFigure("step_region_upload_ms", span(regionIn, regionOut));
    AddFigure("step_region_frame", double(framesBefore + 1));
    AddFigure("step_image_frame_ms", span(regionOut, imageSwap));
    AddFigure("step_image_swapped_at_ms", at(imageSwap));
    AddFigure("step_seen_ms", seenMs - at(imageSwap));
    AddFigure("step_total_ms", seenMs);
    return true;
}

// The bare window's steps: its process start, SDL, the (shown) window, the
// context and the first frame.
bool AddBareSteps(const std::vector<ProbeEvent>& e, double seenMs)
{
    int loaded = FindEvent(e, "loaded", 0);
    int initIn = FindEvent(e, "SDL_Init.enter", loaded);
    int initOut = FindEvent(e, "SDL_Init.exit", initIn);
    int windowIn = FindEvent(e, "SDL_CreateWindow.enter", initOut);
    int windowOut = FindEvent(e, "SDL_CreateWindow.exit", windowIn);
    int contextIn = FindEvent(e, "SDL_GL_CreateContext.enter", windowOut);
    int contextOut = FindEvent(e, "SDL_GL_CreateContext.exit", contextIn);
    int firstSwapIn = FindEvent(e, "swap.enter", contextOut);
    int firstSwap = FindEvent(e, "swap.exit", firstSwapIn);
    int needed[] = {loaded, initOut, windowOut, contextOut, firstSwapIn, firstSwap};
    for (int index : needed) {
        if (index < 0) {
            return false;
        }
    }
    auto at = [&e](int index) { return e[size_t(index)].ms; };
    auto span = [&e](int from, int to) { return e[size_t(to)].ms - e[size_t(from)].ms; };
    AddFigure("bare_step_loaded_ms", at(loaded));
    AddFigure("bare_step_video_ms", span(initIn, initOut));
    AddFigure("bare_step_first_window_ms", span(windowIn, windowOut));
    AddFigure("bare_step_context_ms", span(contextIn, contextOut));
    // Its window is shown as it is made; the context comes after.
    AddFigure("bare_step_shown_at_ms", at(contextOut));
    AddFigure("bare_step_setup_done_at_ms", at(contextOut));
    AddFigure("bare_step_first_draw_ms", span(contextOut, firstSwapIn));
    AddFigure("bare_step_first_swap_ms", span(firstSwapIn, firstSwap));
    AddFigure("bare_step_first_swapped_at_ms", at(firstSwap));
    AddFigure("bare_step_image_swapped_at_ms", at(firstSwap));
    AddFigure("bare_step_seen_ms", seenMs - at(firstSwap));
    AddFigure("bare_step_total_ms", seenMs);
    return true;
}
