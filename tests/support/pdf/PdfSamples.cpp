#include "PdfSamples.h"

namespace PdfSamples {

QByteArray brokenSecondPage()
{
    return "%PDF-1.4\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 2>> endobj\n"
           "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>> endobj\n"
           "trailer <</Root 1 0 R>>\n%%EOF\n";
}

QByteArray noPages()
{
    return "%PDF-1.4\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
           "trailer <</Root 1 0 R>>\n%%EOF\n";
}

} // namespace PdfSamples
