#ifndef CERTLEVELTYPE_H
#define CERTLEVELTYPE_H

// The certificate level the banner shows for a certified document.
enum CertLevelType {
    Level1 = 0,
    Level2 = 1,
    Level3 = 2,
    Level4 = 3,
    LevelUnknown = 4
};

#endif
