#ifndef SIGNATRIGGERTYPE_H
#define SIGNATRIGGERTYPE_H

#include <QMetaType>

// What a line or menu entry of the signature list asks the document tab to do.
enum SignaTriggerType {
    ViewSignatureProperty = 0,
    SignatureEntry = 1, // the entry's top line; opens the menu, never sent
    SkipToSignatureField = 2,
    VerifySignature = 3
};

Q_DECLARE_METATYPE(SignaTriggerType)

#endif
