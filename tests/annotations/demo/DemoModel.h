#pragma once

#include "annotations/AnnotationModel.h"

namespace annotation_demo
{
// Fills an empty model with something of every kind over the stand-in spectrum: measurements with and
// without notes, a level and a frequency band with a modification, drawings in several modes (one
// band-locked) and two snapshots, one with every layer.
void fillDemoModel (AnnotationModel& model);
} // namespace annotation_demo
