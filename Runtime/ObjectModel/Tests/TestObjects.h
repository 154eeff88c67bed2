/*
 * Gives tests a two-level class hierarchy under EditorExtension. Each constructor passes the label
 * and creation mode up the chain, and the lower class inherits the one field, `value`, which
 * starts at 0 in both.
 */
#pragma once

#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestEnvironment.h"

// Small concrete classes for tests: A derives from EditorExtension, B from A.
class TestObjectA : public EditorExtension
{
    ZANTH_DECLARE_OBJECT_CLASS(TestObjectA, EditorExtension)
public:
    explicit TestObjectA(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : EditorExtension(label, mode) {}
    int value = 0;
};

class TestObjectB : public TestObjectA
{
    ZANTH_DECLARE_OBJECT_CLASS(TestObjectB, TestObjectA)
public:
    explicit TestObjectB(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : TestObjectA(label, mode) {}
};
