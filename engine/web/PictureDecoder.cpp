/*
 * Turns the bytes of a PNG, JPEG or GIF into RGBA pixels no wider than a given width. The header
 * is checked first, then the pixels are decoded, the stored size is worked out and the picture is
 * averaged down if that differs. A caller can run this directly or hand the bytes to one
 * background thread, which takes jobs in order from a mutex-guarded queue and posts each result to
 * the scheduler for the main thread. A failed decode gives a picture of zero size, and the
 * callback still receives it.
 */
#include "engine/web/PictureDecoder.h"

#include <stb_image.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/assets/GifDecoder.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {
namespace web {

namespace {

// A box-filtered copy of RGBA pixels at a smaller size.
std::vector<uint8_t> shrink(const uint8_t* src, int w, int h, int tw, int th) {
    std::vector<uint8_t> out(size_t(tw) * size_t(th) * 4);
    for (int y = 0; y < th; ++y) {
        int y0 = int(int64_t(y) * h / th), y1 = std::max(y0 + 1, int(int64_t(y + 1) * h / th));
        for (int x = 0; x < tw; ++x) {
            // Target pixel x averages source columns x0 up to, not including, x1: from 5 columns
            // to 2, target 0 takes columns 0 and 1, target 1 takes 2 to 4. The max keeps at least
            // one column, so n below is never zero.
            int x0 = int(int64_t(x) * w / tw), x1 = std::max(x0 + 1, int(int64_t(x + 1) * w / tw));
            // With both sides at kMaxPictureSide and one target pixel, a sum reaches at most 4096
            // * 4096 * 255 = 4278190080, which still fits 32 bits; a larger limit would need a
            // wider type.
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* row = src + (size_t(sy) * size_t(w) + size_t(x0)) * 4;
                for (int sx = x0; sx < x1; ++sx, row += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[c];
            }
            unsigned n = unsigned((y1 - y0) * (x1 - x0));
            uint8_t* dst = &out[(size_t(y) * size_t(tw) + size_t(x)) * 4];
            for (int c = 0; c < 4; ++c)
                dst[c] = uint8_t(sum[c] / n);
        }
    }
    return out;
}

// One thread for the process, started with the first picture; it waits for work and is never joined.
class DecoderThread {
  public:
    struct Job {
        std::vector<char> data;
        int maxWidth;
        std::function<void(DecodedPicture&&)> done;
    };
    static DecoderThread& instance() {
        static DecoderThread* thread = new DecoderThread();
        return *thread;
    }
    void submit(Job&& job) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

  private:
    // The scheduler is fetched on the thread that submits first, before the worker starts, so the
    // worker never has to ask the Director.
    DecoderThread() : m_scheduler(Director::getInstance()->getScheduler()) {
        std::thread([this] { run(); }).detach();
    }
    void run() {
        for (;;) {
            Job job;
            {
                // The lock covers only taking the job, so submit() is not held up during a decode.
                // The predicate also catches a job queued before the wait began.
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            auto picture = std::make_shared<DecodedPicture>(decodePicture(
                reinterpret_cast<const unsigned char*>(job.data.data()), job.data.size(), job.maxWidth));
            // Shared pointers let the posted lambda be copied without copying the pixels or the
            // callback.
            auto done = std::make_shared<std::function<void(DecodedPicture&&)>>(std::move(job.done));
            m_scheduler->performFunctionInMainThread([picture, done] { (*done)(std::move(*picture)); });
        }
    }

    Scheduler* m_scheduler;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
};

}  // namespace

bool pictureInfo(const unsigned char* data, size_t length, int& width, int& height) {
    width = height = 0;
    // The stb_image calls take the length as an int, so longer input is refused before the casts.
    if (!data || length == 0 || length > size_t(INT32_MAX)) return false;
    GifInfo gif;
    if (scanGif(data, length, gif)) {
        width = gif.width;
        height = gif.height;
        return gif.frames > 0;
    }
    int channels = 0;
    return Texture2D::safeToDecode(data, length) && stbi_info_from_memory(data, int(length), &width, &height, &channels) != 0 &&
           width > 0 && height > 0;
}

void pictureStoredSize(int w, int h, int maxWidth, int& storedWidth, int& storedHeight) {
    storedWidth = std::max(1, std::min(w, maxWidth));
    // 1000 x 500 with maxWidth 300 gives 300 x 150. A flat 4000 x 3 picture would round down to
    // height 0, so it is kept at 1.
    storedHeight = std::max(1, int(int64_t(h) * storedWidth / std::max(1, w)));
}

DecodedPicture decodePicture(const unsigned char* data, size_t length, int maxWidth) {
    DecodedPicture out;
    int w = 0, h = 0;
    // The header's size is checked before anything is decoded: a small file can declare a huge picture.
    if (!pictureInfo(data, length, w, h) || w > kMaxPictureSide || h > kMaxPictureSide) return out;
    std::vector<uint8_t> rgba;
    GifInfo gif;
    if (scanGif(data, length, gif)) {
        // A page shows a GIF's first frame.
        GifImage image;
        if (decodeGif(data, length, image) && !image.frames.empty()) rgba = std::move(image.frames[0].rgba);
    } else {
        int channels = 0;
        if (unsigned char* pixels = stbi_load_from_memory(data, int(length), &w, &h, &channels, 4)) {
            rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
            stbi_image_free(pixels);
        }
    }
    // A failed decode leaves rgba empty and ends here. The exact size match matters because
    // shrink() indexes the buffer by w and h without checking.
    if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return out;
    int tw = 0, th = 0;
    pictureStoredSize(w, h, maxWidth, tw, th);
    if (tw != w || th != h) rgba = shrink(rgba.data(), w, h, tw, th);
    out.rgba = std::move(rgba);
    out.width = tw;
    out.height = th;
    out.naturalWidth = w;
    out.naturalHeight = h;
    return out;
}

void decodePictureAsync(std::vector<char> data, int maxWidth, std::function<void(DecodedPicture&&)> done) {
    DecoderThread::instance().submit({std::move(data), maxWidth, std::move(done)});
}

}  // namespace web
}  // namespace engine
