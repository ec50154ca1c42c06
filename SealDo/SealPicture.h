#ifndef SEALPICTURE_H
#define SEALPICTURE_H

class QByteArray;
class QImage;
class QSize;
class QString;

// The seal picture as a PNG file for the views.
class SealPicture
{
public:
    SealPicture() = delete;

    // Whole pixels at 96 dpi for a stored size in millimetres; 0 for sizes no seal has, which keep
    // a picture from being scaled into an image too large to allocate.
    static int pixels(long millimetres);
    // Writes the picture bytes to the file, then replaces them with the picture scaled to the size
    // (aspect ratio ignored, smooth filtering) as PNG. Bytes that are no readable picture, or an empty
    // size, leave the raw bytes in the file. False only when the file cannot be written.
    static bool write(const QString &path, const QByteArray &data, const QSize &size);
    // Every pixel becomes grey = (11 R + 16 G + 5 B) / 32, alpha kept.
    static void gray(QImage &picture);

private:
    static void scale(const QString &path, const QSize &size);
};

#endif
