"""A scripted peer of the editor network for the tests: a ZeroMQ DEALER (as a client) or ROUTER (as a
server), driven line by line on standard input, answering on standard output.

Commands (frames are hexadecimal, "-" for an empty frame, "@" for the identity last received):
  dealer ENDPOINT    connect a DEALER socket; answers "ok"
  router             bind a ROUTER socket to a free loopback port; answers "port N"
  send F1 F2 ...     send one message of these frames; answers "ok"
  recv MS            wait at most MS milliseconds for one message; answers "msg F1 F2 ..." or "none"
  quit
"""
import sys

import zmq

context = zmq.Context()
sock = None
identity = b""


def encode(frame):
    return frame.hex() if frame else "-"


def decode(text):
    if text == "@":
        return identity
    return b"" if text == "-" else bytes.fromhex(text)


def answer(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    command = words[0]
    if command == "dealer":
        sock = context.socket(zmq.DEALER)
        sock.setsockopt(zmq.LINGER, 0)
        sock.connect(words[1])
        answer("ok")
    elif command == "router":
        sock = context.socket(zmq.ROUTER)
        sock.setsockopt(zmq.LINGER, 0)
        port = sock.bind_to_random_port("tcp://127.0.0.1")
        answer("port %d" % port)
    elif command == "send":
        sock.send_multipart([decode(word) for word in words[1:]])
        answer("ok")
    elif command == "recv":
        if sock.poll(int(words[1])):
            frames = sock.recv_multipart()
            if sock.socket_type == zmq.ROUTER:
                identity = frames[0]
            answer("msg " + " ".join(encode(frame) for frame in frames))
        else:
            answer("none")
    elif command == "quit":
        break
sock.close()
context.term()
