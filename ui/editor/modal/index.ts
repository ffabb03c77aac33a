export { Modal, type ModalProps } from "./Modal";
export { ConfirmDialog } from "./ConfirmDialog";
