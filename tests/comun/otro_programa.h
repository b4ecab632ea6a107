// Another program holding a table open: a child process opens it through the
// engine (and so holds its lock) until the object goes.
#pragma once

#include "dbase/dbase.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace prueba {

class OtroPrograma {
public:
    OtroPrograma(const std::filesystem::path& dir, const std::string& tabla,
                 dbase::OpenMode modo = dbase::OpenMode::Shared) {
        int listo[2], fin[2];
        if (::pipe(listo) != 0 || ::pipe(fin) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(listo[0]);
            ::close(fin[1]);
            char r = 'n';
            try {
                dbase::Cursor c(dir, tabla, modo);
                r = 's';
                (void)!::write(listo[1], &r, 1);
                char x;
                (void)!::read(fin[0], &x, 1);  // until the parent closes its end
            } catch (...) {
                (void)!::write(listo[1], &r, 1);
            }
            ::_exit(0);
        }
        ::close(listo[1]);
        ::close(fin[0]);
        fin_ = fin[1];
        char r = 'n';
        abierta_ = ::read(listo[0], &r, 1) == 1 && r == 's';
        ::close(listo[0]);
    }
    ~OtroPrograma() {
        ::close(fin_);
        int estado = 0;
        ::waitpid(pid_, &estado, 0);
    }
    OtroPrograma(const OtroPrograma&) = delete;
    OtroPrograma& operator=(const OtroPrograma&) = delete;

    // The child managed to open the table.
    bool abierta() const { return abierta_; }

private:
    pid_t pid_ = -1;
    int fin_ = -1;
    bool abierta_ = false;
};

}  // namespace prueba
