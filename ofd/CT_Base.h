#ifndef CT_BASE_H
#define CT_BASE_H

#include "ST_ID.h"

class ID_Table;

// Base of every model object that carries an OFD ID. There are no virtual operations: objects are
// always destroyed through their own type, never through a CT_Base pointer.
class CT_Base
{
public:
    // What an object is, so that a lookup by ID can refuse a reference to the wrong kind of object.
    enum class Kind {
        None,
        Page,
        PageBlock,
        Layer,
        GraphicUnit,
        Text,
        Path,
        Image,
        Font,
        ColorSpace,
        DrawParam,
        MultiMedia
    };

    Kind kind() const;

    // Stores id and registers the object under it, or under id + 1 when id is taken.
    void setID(ST_ID id, ID_Table *table);
    // The first ID at or above id that table does not hold.
    static int hasID(ST_ID id, const ID_Table *table);

    ST_ID ID;

protected:
    explicit CT_Base(Kind kind);
    ~CT_Base() = default;

private:
    Kind objectKind;
};

#endif
