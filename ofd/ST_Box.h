#ifndef ST_BOX_H
#define ST_BOX_H

// A rectangle in millimetres; absent while isNull is true.
struct ST_Box
{
    ST_Box() = default;
    ST_Box(double x, double y, double width, double height)
        : x(x), y(y), width(width), height(height), isNull(false)
    {
    }

    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool isNull = true;
};

#endif
