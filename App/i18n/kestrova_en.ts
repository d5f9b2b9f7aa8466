<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="app.displayName">
        <source>Kestrova</source>
        <translation>Kestrova</translation>
    </message>
    <message id="table.column.setNumber">
        <source>Set Number</source>
        <translation>Set Number</translation>
    </message>
    <message id="table.column.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="table.column.theme">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="table.column.year">
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message id="table.column.pieces">
        <source>Pieces</source>
        <translation>Pieces</translation>
    </message>
    <message id="table.column.condition">
        <source>Condition</source>
        <translation>Condition</translation>
    </message>
    <message id="table.column.value">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="table.column.added">
        <source>Added</source>
        <translation>Added</translation>
    </message>
</context>
</TS>
