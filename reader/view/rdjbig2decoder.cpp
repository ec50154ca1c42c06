/*
 * Runs one jbig2dec context over the whole data and copies its first page into a QImage, which
 * owns its pixels, so nothing of the library outlives the call. All memory the context asks for
 * passes through callbacks that count against a fixed budget. A refused allocation is reported to
 * the library as null, like any failed one.
 */
#include "rdjbig2decoder.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jbig2.h>
}

namespace {
const char kFileHeader[] = "\x97JB2\r\n\x1a\n";
const int kFileHeaderSize = 8;
const QRgb kSet = qRgba(0, 0, 0, 255);
const QRgb kClear = qRgba(0, 0, 0, 0);

// An allocator that refuses to go beyond the budget; each block carries its size in front.
struct Budget
{
    // Must stay the first member: the library hands back a pointer to it, and the callbacks cast
    // that pointer to the whole Budget.
    Jbig2Allocator base;
    size_t left;
};

// As wide as the strictest alignment, so the address behind the prefix is aligned as well as the
// one malloc returned.
const size_t kPrefix = alignof(std::max_align_t);

size_t blockSize(void* p)
{
    size_t size = 0;
    std::memcpy(&size, static_cast<char*>(p) - kPrefix, sizeof size);
    return size;
}

void* budgetAlloc(Jbig2Allocator* allocator, size_t size)
{
    auto* budget = reinterpret_cast<Budget*>(allocator);
    if (size > budget->left)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(size + kPrefix));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    // Only the requested bytes count, not the prefix. With 100 left, a block of 60 leaves 40, a
    // request for 50 is refused, and freeing the first block restores 100.
    budget->left -= size;
    return block + kPrefix;
}

void budgetFree(Jbig2Allocator* allocator, void* p)
{
    if (!p)
        return;
    reinterpret_cast<Budget*>(allocator)->left += blockSize(p);
    std::free(static_cast<char*>(p) - kPrefix);
}

void* budgetRealloc(Jbig2Allocator* allocator, void* p, size_t size)
{
    if (!p)
        return budgetAlloc(allocator, size);
    // Old and new block count at the same time, so growing from 100 to 150 needs 150 still left.
    // On failure the old block stays valid, as with realloc.
    void* moved = budgetAlloc(allocator, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, p, qMin(size, blockSize(p)));
    budgetFree(allocator, p);
    return moved;
}

// The caller says once that a picture did not decode; the decoder's own messages are not needed.
void ignoreMessage(void*, const char*, Jbig2Severity, uint32_t)
{
}

QImage toImage(const Jbig2Image& page)
{
    QImage image(int(page.width), int(page.height), QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({kClear, kSet});
    const int bytes = int((page.width + 7) / 8);
    // Copied row by row because the strides may differ: a row 17 pixels wide has 3 bytes of data,
    // while QImage pads its rows to 4.
    for (uint32_t y = 0; y < page.height; ++y)
        std::memcpy(image.scanLine(int(y)), page.data + size_t(y) * page.stride, size_t(bytes));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}

bool RdJbig2Decoder::isJbig2File(const QByteArray& data)
{
    return data.startsWith(QByteArray(kFileHeader, kFileHeaderSize));
}

QImage RdJbig2Decoder::decode(const QByteArray& data)
{
    Budget budget{{budgetAlloc, budgetFree, budgetRealloc}, kMemoryBudget};
    const Jbig2Options options = isJbig2File(data) ? Jbig2Options(0) : JBIG2_OPTIONS_EMBEDDED;
    Jbig2Ctx* ctx = jbig2_ctx_new(&budget.base, options, nullptr, ignoreMessage, nullptr);
    if (!ctx)
        return QImage();
    QImage image;
    if (jbig2_data_in(ctx, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) >= 0) {
        // An embedded stream has no end-of-page segment.
        Jbig2Image* page = jbig2_page_out(ctx);
        if (!page && jbig2_complete_page(ctx) >= 0)
            page = jbig2_page_out(ctx);
        if (page) {
            image = toImage(*page);
            jbig2_release_page(ctx, page);
        }
    }
    // The context frees its memory through the budget, so this has to happen while budget still
    // exists.
    jbig2_ctx_free(ctx);
    return image;
}
