/*
 * Tags the resource with its kind and leaves its three strings null until they are filled in.
 */
#include "CT_MultiMedia.h"

CT_MultiMedia::CT_MultiMedia() : CT_Base(ClassKind)
{
}
