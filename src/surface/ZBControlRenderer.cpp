/*
 * Emits the drawing code for v::Graphics2D that the header's extern template leaves callers to
 * link against.
 */
#include "surface/ZBControlRenderer.h"

#include "surface/ZBControlRendererImpl.h"

template class ZBBasicControlRenderer<v::Graphics2D>;
