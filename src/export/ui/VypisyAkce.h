#pragma once

class Dataset;
class Prompts;
class QWidget;

// The four result listings shown in the text viewer, each with its own preconditions.
void VypisInfo(Prompts &prompts, QWidget *owner, Dataset *dataset);
void VypisSloupce(Prompts &prompts, QWidget *owner, Dataset *dataset, int selectedColumn);
void VypisRadku(Prompts &prompts, QWidget *owner, Dataset *dataset);
void VypisMemo(Prompts &prompts, QWidget *owner, Dataset *dataset, int selectedColumn);
