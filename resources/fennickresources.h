#ifndef FENNICKRESOURCES_H
#define FENNICKRESOURCES_H

// Registers the compiled-in icons (":/icons/source/icons/..."), the style sheet ":/qss/stylesheet.css" and the
// translation ":/linguist/linguist_cn.qm". Call it once before the first resource is read; calling it again is harmless.
void initFennickResources();

#endif
