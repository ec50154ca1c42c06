#ifndef DOCMENTTYPE_H
#define DOCMENTTYPE_H

// The kind of an open document, set by the main window before any page arrives.
enum DocmentType {
    Pdf = 0, // raster pages rendered by MuPDF
    Ofd = 1 // vector pages built from drawing records
};

#endif
