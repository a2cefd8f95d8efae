#pragma once
// The four windows of a run of the program in a temporary game folder.
#include "mainwindow/tform1.h"
#include "temp_folder.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

struct Program4 {
    explicit Program4(const TempFolder& game) : form1((game.path() / "keldrun-archive").string()) {
        form1.attachWindows(&form2, &form3, &form4);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};
