#pragma once

// Web pages the program opens; the main window and the About box share them.
inline constexpr char kDomovskaStranka[] = "https://velurion.example/";
inline constexpr char kDokumentaceFirebird[] = "https://firebirdsql.org/en/documentation/";
